// CountrySettings from the texts of a locale: single-byte separators, and
// the time separator, the date order and the clock read off its strftime
// formats.
#include "textconv/country_settings.h"

#include <cstddef>

namespace {

constexpr bool IsHourLetter(char c) { return c == 'H' || c == 'I' || c == 'k' || c == 'l'; }

// Reads a strftime format as pieces: the literal text before a conversion
// and the conversion's letter ('%', flags, width and an E or O modifier
// skipped: "%-OH" is 'H'), then the text after the last conversion with the
// letter '\0', as a lone '%' at the end also has. visit(literal, letter)
// returns false to stop.
template <typename Visit>
void ReadStrftime(std::string_view format, Visit&& visit) {
  constexpr std::string_view kFlags = "_-0^#";
  std::size_t i = 0;
  for (;;) {
    const std::size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      visit(format.substr(i), '\0');
      return;
    }
    const std::string_view literal = format.substr(i, percent - i);
    std::size_t at = percent + 1;
    while (at < format.size() && kFlags.find(format[at]) != std::string_view::npos) ++at;
    while (at < format.size() && format[at] >= '0' && format[at] <= '9') ++at;
    if (at < format.size() && (format[at] == 'E' || format[at] == 'O')) ++at;
    const char letter = at < format.size() ? format[at] : '\0';
    if (!visit(literal, letter)) return;
    i = at < format.size() ? at + 1 : at;
  }
}

char SingleByteSeparator(std::string_view text, char fallback) {
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80 && text[0] != '\0') {
    return text[0];
  }
  return fallback;
}

// Date order and separator from the order of the day, month and year
// conversions, and the first character written after the first of them;
// both stay as they are unless all three are there.
void ReadDateFormat(std::string_view date_format, CountrySettings& settings) {
  int day_at = -1, month_at = -1, year_at = -1, position = 0;
  char first_separator = '\0';
  ReadStrftime(date_format, [&](std::string_view literal, char letter) {
    if (first_separator == '\0' && position > 0 && !literal.empty()) first_separator = literal[0];
    if (letter == 'd' || letter == 'e') day_at = position++;
    if (letter == 'm' || letter == 'b' || letter == 'B') month_at = position++;
    if (letter == 'y' || letter == 'Y') year_at = position++;
    if (letter == 'D') {
      month_at = 0, day_at = 1, year_at = 2, first_separator = '/';
      position = 3;
    }
    if (letter == 'F') {
      year_at = 0, month_at = 1, day_at = 2, first_separator = '-';
      position = 3;
    }
    return true;
  });
  if (day_at < 0 || month_at < 0 || year_at < 0) return;
  if (year_at < month_at && month_at < day_at) {
    settings.date_order = 2;
  } else if (day_at < month_at) {
    settings.date_order = 1;
  } else {
    settings.date_order = 0;
  }
  if (first_separator != '\0' && static_cast<unsigned char>(first_separator) < 0x80 &&
      first_separator != ' ') {
    settings.date_separator = first_separator;
  }
}

// A 24-hour clock when the first hour the time format names is one.
bool NamesA24HourClock(std::string_view time_format) {
  bool twenty_four = false;
  ReadStrftime(time_format, [&](std::string_view, char letter) {
    if (letter == 'H' || letter == 'k' || letter == 'T' || letter == 'R') {
      twenty_four = true;
      return false;
    }
    return !(letter == 'I' || letter == 'l' || letter == 'r');
  });
  return twenty_four;
}

}  // namespace

std::string TimeSeparatorFromFormat(std::string_view time_format) {
  std::string separator;
  bool after_hour = false;
  ReadStrftime(time_format, [&](std::string_view literal, char letter) {
    if (after_hour) {
      // What stands between the hour and the minute, if a minute follows.
      if (letter == 'M' && literal.size() >= 1 && literal.size() <= 2) separator = literal;
      return false;
    }
    if (letter == 'T' || letter == 'R' || letter == 'r') {
      // assign(1, ':'), not = ":": GCC 12 at -O2 warns of a memcpy overlap
      // that cannot happen (-Wrestrict), which fails a -Werror release build.
      separator.assign(1, ':');
      return false;
    }
    after_hour = IsHourLetter(letter);
    return true;
  });
  return separator;
}

CountrySettings CountrySettingsFromLocale(std::string_view radix, std::string_view thousands,
                                          std::string_view date_format,
                                          std::string_view time_format) {
  CountrySettings settings;
  settings.decimal_separator = SingleByteSeparator(radix, settings.decimal_separator);
  settings.thousands_separator = SingleByteSeparator(thousands, settings.thousands_separator);
  if (const std::string separator = TimeSeparatorFromFormat(time_format); !separator.empty()) {
    settings.time_separator = separator;
  }
  ReadDateFormat(date_format, settings);
  settings.clock_24_hour = NamesA24HourClock(time_format);
  return settings;
}
