// Country settings from the user's regional settings on Windows.
#include "textconv/country_settings_windows.h"

#include <windows.h>

#include "textconv/country_settings.h"

namespace {

// One locale text, or "" when the system has none. Only ASCII survives: the
// settings take single-byte ASCII separators, a longer or other text keeps
// the default.
std::string LocaleText(LCTYPE type) {
  wchar_t text[128];
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 128);
  std::string ascii;
  for (int i = 0; i + 1 < length; ++i) {
    ascii += text[i] < 0x80 ? static_cast<char>(text[i]) : '\x80';
  }
  return ascii;
}

}  // namespace

std::string StrftimeFromWindowsPicture(std::string_view picture) {
  std::string format;
  bool quoted = false;
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      // Text in quotes is literal; two quotes are one, inside or out.
      if (i + 1 < picture.size() && picture[i + 1] == '\'') {
        format += '\'';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
      continue;
    }
    if (quoted) {
      if (c != '%') format += c;
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    switch (c) {
      case 'd': format += run <= 2 ? "%d" : "%a"; break;
      case 'M': format += run <= 2 ? "%m" : "%b"; break;
      case 'y': format += run <= 2 ? "%y" : "%Y"; break;
      case 'H': format += "%H"; break;
      case 'h': format += "%I"; break;
      case 'm': format += "%M"; break;
      case 's': format += "%S"; break;
      case 't': format += "%p"; break;
      case '%': break;
      default: format.append(run, c); break;
    }
    i += run;
  }
  return format;
}

CountrySettings LoadCountrySettings() {
  return CountrySettingsFromLocale(LocaleText(LOCALE_SDECIMAL), LocaleText(LOCALE_STHOUSAND),
                                   StrftimeFromWindowsPicture(LocaleText(LOCALE_SSHORTDATE)),
                                   StrftimeFromWindowsPicture(LocaleText(LOCALE_STIMEFORMAT)));
}
