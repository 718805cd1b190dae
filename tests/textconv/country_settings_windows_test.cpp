// Country settings on Windows: regional pictures read as strftime formats,
// and the separators they give.
#include "textconv/country_settings_windows.h"

#include <gtest/gtest.h>

#include "textconv/number_format.h"

namespace {

TEST(StrftimeFromWindowsPicture, PicturesOfCommonRegions) {
  struct Row {
    const char* picture;
    const char* format;
  };
  // Letter case tells the fields apart: MM is the month and mm the minute, HH the 24-hour clock
  // (%H) and h the 12-hour one (%I). One letter or two give the same conversion, so d and dd both
  // become %d. A doubled quote stands for one quote, inside quoted text and outside it.
  const Row rows[] = {
      {"M/d/yyyy", "%m/%d/%Y"},       // en-US short date
      {"dd.MM.yyyy", "%d.%m.%Y"},     // de-DE
      {"yyyy-MM-dd", "%Y-%m-%d"},     // sv-SE
      {"dd MMM yy", "%d %b %y"},
      {"dddd, MMMM d", "%a, %b %d"},
      {"h:mm:ss tt", "%I:%M:%S %p"},  // en-US time
      {"HH:mm:ss", "%H:%M:%S"},       // de-DE
      {"H.mm.ss", "%H.%M.%S"},        // fi-FI
      {"HH'h'mm", "%Hh%M"},           // quoted literal text
      {"HH 'o''clock'", "%H o'clock"},
      {"''HH", "'%H"},
      {"100%", "100"},                // a '%' would start a conversion
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture);
    EXPECT_EQ(StrftimeFromWindowsPicture(row.picture), row.format);
  }
}

TEST(StrftimeFromWindowsPicture, GivesTheSeparatorsOfTheRegion) {
  // Chains both steps: "dd.MM.yyyy" becomes "%d.%m.%Y", and the date separator and date order are
  // then read from that format.
  const CountrySettings german = CountrySettingsFromLocale(
      ",", ".", StrftimeFromWindowsPicture("dd.MM.yyyy"), StrftimeFromWindowsPicture("HH:mm:ss"));
  EXPECT_EQ(german.decimal_separator, ',');
  EXPECT_EQ(german.time_separator, ":");
  EXPECT_EQ(german.date_separator, '.');
  EXPECT_EQ(german.date_order, 1);
  EXPECT_TRUE(german.clock_24_hour);

  const CountrySettings finnish = CountrySettingsFromLocale(
      ",", " ", StrftimeFromWindowsPicture("d.M.yyyy"), StrftimeFromWindowsPicture("H.mm.ss"));
  EXPECT_EQ(finnish.time_separator, ".");

  const CountrySettings american = CountrySettingsFromLocale(
      ".", ",", StrftimeFromWindowsPicture("M/d/yyyy"), StrftimeFromWindowsPicture("h:mm:ss tt"));
  // Comparing the whole struct ties the American region to the default settings.
  EXPECT_EQ(american, CountrySettings{});
}

}  // namespace
