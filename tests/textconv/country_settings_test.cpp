/*
 * Checks how strftime-style format texts become separators, a date order and a 12- or 24-hour
 * flag. One table asks for the time separator alone; the others build whole settings from four
 * locale texts and compare them entire or field by field. The rows share no state, and the format
 * goes into the trace, so a failure names its row.
 */
#include "textconv/country_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The result is the literal text between an hour and the minute that follows it. Flags and
// modifiers are passed over ("%OH:%OM" gives ":"), "%Hh %Mm" keeps the blank in "h ", and "%H:%S"
// gives nothing because no minute follows.
TEST(TimeSeparatorFromFormat, TakesTheTextBetweenHourAndMinute) {
  struct Row {
    const char* format;
    const char* expected;
  } rows[] = {
      {"%H:%M:%S", ":"},   {"%H.%M.%S", "."},  {"%T", ":"},       {"%R", ":"},
      {"%r", ":"},         {"%I:%M:%S %p", ":"}, {"%l:%M", ":"},  {"%k h %M", ""},
      {"%Hh%M", "h"},      {"%OH:%OM", ":"},   {"%-H.%M", "."},   {"%H%M%S", ""},
      {"%X", ""},          {"", ""},           {"%H", ""},        {"%H:%S", ""},
      {"%Hh %Mm", "h "},   {"tid %H.%M", "."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    EXPECT_EQ(TimeSeparatorFromFormat(row.format), row.expected);
  }
}

TEST(CountrySettingsFromLocale, ReadsSeparatorsOrderAndClock) {
  struct Row {
    const char* radix;
    const char* thousands;
    const char* date_format;
    const char* time_format;
    // In order: decimal, time, thousands and date separators, date order, 24-hour flag. The order
    // is 0 for month first, 1 for day first and 2 for year first.
    CountrySettings expected;
  } rows[] = {
      // The C/POSIX locale gives no texts to the loader: every default.
      {"", "", "", "", {'.', ":", ',', '/', 0, false}},
      {".", ",", "%m/%d/%Y", "%r", {'.', ":", ',', '/', 0, false}},
      {",", ".", "%d.%m.%Y", "%T", {',', ":", '.', '.', 1, true}},
      {",", "\xc2\xa0", "%d.%m.%Y", "%H.%M.%S", {',', ".", ',', '.', 1, true}},
      {".", ",", "%Y-%m-%d", "%H:%M:%S", {'.', ":", ',', '-', 2, true}},
      {"\xd9\xab", "", "%F", "%X", {'.', ":", ',', '-', 2, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.date_format) + " " + row.time_format);
    EXPECT_EQ(CountrySettingsFromLocale(row.radix, row.thousands, row.date_format,
                                        row.time_format),
              row.expected);
  }
}

// Corners of the strftime formats: a literal "%%", a lone "%" at the end,
// flags and modifiers, a non-ASCII or blank separator (the default stays),
// a format without all three of day, month and year (nothing changes).
TEST(CountrySettingsFromLocale, StrftimeCorners) {
  struct DateRow {
    const char* format;
    char separator;
    int order;
  } dates[] = {
      {"%d%%%m%Y", '/', 1},       {"%", '/', 0},
      {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d", '/', 2},
      {"%b %d, %Y", '/', 0},     {"%A %e %B %Y", '/', 1},  {"%y-%m", '/', 0},
      {"%d.%m.", '/', 0},        {"x%D", '/', 0},          {"%m/%d/%y%", '/', 0},
      {"%Ey.%Om.%d", '.', 2},    {"%-d/%-m/%Y", '/', 1},   {"%F %d", '-', 2},
  };
  for (const DateRow& row : dates) {
    SCOPED_TRACE(row.format);
    // The other three texts are the same for each row, so a difference comes from the date format.
    const CountrySettings settings = CountrySettingsFromLocale(".", ",", row.format, "");
    EXPECT_EQ(settings.date_separator, row.separator);
    EXPECT_EQ(settings.date_order, row.order);
  }
  // Two separator characters are kept ("::"), three fall back to ":". In "%%H:%M" the H is literal
  // text, so no hour sets the 24-hour flag.
  struct TimeRow {
    const char* format;
    const char* separator;
    bool clock_24_hour;
  } times[] = {
      {"%I:%M:%S %p", ":", false}, {"%H%", ":", true},    {"%", ":", false},
      {"%l.%M", ".", false},       {"%H:%", ":", true},   {"%%H:%M", ":", false},
      {"%r %H", ":", false},       {"%H %k", ":", true},  {"%T", ":", true},
      {"%Ol:%M", ":", false},      {"%H::%M", "::", true}, {"%H:::%M", ":", true},
  };
  for (const TimeRow& row : times) {
    SCOPED_TRACE(row.format);
    const CountrySettings settings = CountrySettingsFromLocale(".", ",", "", row.format);
    EXPECT_EQ(settings.time_separator, row.separator);
    EXPECT_EQ(settings.clock_24_hour, row.clock_24_hour);
  }
}

}  // namespace
