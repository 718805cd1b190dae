// CountrySettings: the separators of the user's country, loaded once at
// start-up and passed to FormatNumber and FormatDateTime. The pure reading
// of a locale's texts is here; which facility gives the texts is the
// platform's (country_settings_posix.cpp, country_settings_windows.cpp).
#pragma once

#include <string>
#include <string_view>

struct CountrySettings {
  char decimal_separator = '.';
  std::string time_separator = ":";
  // The country information holds these too and they are loaded with the
  // two above, but no output of the program uses them.
  char thousands_separator = ',';
  char date_separator = '/';
  int date_order = 0;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  bool clock_24_hour = false;
  bool operator==(const CountrySettings&) const = default;
};

// From the C library's locale (call setlocale(LC_ALL, "") first): the
// decimal separator from RADIXCHAR, the time separator from T_FMT. The
// defaults stand for the C locale or where the locale gives nothing. On
// Windows from the user's regional settings (GetLocaleInfoEx).
CountrySettings LoadCountrySettings();

// The pure part of the loader, from the locale's texts: RADIXCHAR, THOUSEP,
// D_FMT and T_FMT. An empty or multi-byte separator keeps its default.
//   ",", ".", "%d.%m.%Y", "%H.%M.%S" -> decimal ',', time ".", date '.', day-month-year
CountrySettings CountrySettingsFromLocale(std::string_view radix, std::string_view thousands,
                                          std::string_view date_format,
                                          std::string_view time_format);

// The one or two characters between the hour and the minute conversions of
// a strftime format: "%H:%M:%S" -> ":"; "%H.%M.%S" -> "."; "%T" -> ":";
// "" when the format has no usable separator ("%H%M", "%X").
std::string TimeSeparatorFromFormat(std::string_view time_format);
