// LoadCountrySettings from the C library's locale.
#include <gtest/gtest.h>

#include <clocale>

#include "textconv/country_settings.h"

namespace {

// Sets the process locale for one test and puts "C" back.
class ScopedLocale {
 public:
  // setlocale returns null for a locale that is not installed and leaves the current one in force,
  // so a test must look at ok() before it trusts the settings it loads.
  explicit ScopedLocale(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
  // Runs on a skip as well, because GTEST_SKIP returns from the test body. Without it a later test
  // in the same process would inherit the German or Finnish locale.
  ~ScopedLocale() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

TEST(LoadCountrySettings, NeutralLocaleGivesTheDefaults) {
  ScopedLocale locale("C");
  EXPECT_EQ(LoadCountrySettings(), CountrySettings{});
}

TEST(LoadCountrySettings, GermanLocaleGivesACommaAndItsDateOrder) {
  ScopedLocale locale("de_DE.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  const CountrySettings settings = LoadCountrySettings();
  EXPECT_EQ(settings.decimal_separator, ',');
  EXPECT_EQ(settings.thousands_separator, '.');
  EXPECT_EQ(settings.time_separator, ":");
  EXPECT_EQ(settings.date_separator, '.');
  // German dates put the day before the month.
  EXPECT_EQ(settings.date_order, 1);
  EXPECT_TRUE(settings.clock_24_hour);
}

TEST(LoadCountrySettings, FinnishLocaleGivesAPointBetweenHoursAndMinutes) {
  ScopedLocale locale("fi_FI.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "locale fi_FI.UTF-8 is not installed";
  const CountrySettings settings = LoadCountrySettings();
  EXPECT_EQ(settings.decimal_separator, ',');
  EXPECT_EQ(settings.time_separator, ".");
}

}  // namespace
