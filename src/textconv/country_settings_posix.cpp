// Country settings from the C library's locale: nl_langinfo's radix and
// time format, read once at start-up.
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

#include "textconv/country_settings.h"

namespace {

// The locale categories that give the C library's own defaults: their texts
// describe no country, so the program's defaults stand.
bool IsNeutralLocale(const char* name) {
  if (name == nullptr) return true;
  return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
         std::strncmp(name, "C.", 2) == 0;
}

}  // namespace

CountrySettings LoadCountrySettings() {
  // nl_langinfo's texts live only until the next call: copy each at once.
  const bool numeric_neutral = IsNeutralLocale(std::setlocale(LC_NUMERIC, nullptr));
  const bool time_neutral = IsNeutralLocale(std::setlocale(LC_TIME, nullptr));
  std::string radix, thousands, date_format, time_format;
  if (!numeric_neutral) {
    radix = nl_langinfo(RADIXCHAR);
    thousands = nl_langinfo(THOUSEP);
  }
  if (!time_neutral) {
    date_format = nl_langinfo(D_FMT);
    time_format = nl_langinfo(T_FMT);
  }
  return CountrySettingsFromLocale(radix, thousands, date_format, time_format);
}
