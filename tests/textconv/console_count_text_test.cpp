#include "textconv/console_count_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "textconv/number_format.h"

namespace {

// What Console::PrintNumber prints for the count held as a single.
std::string PrintedNumber(std::int32_t count) {
  return ConsoleNumberText(static_cast<float>(count)) + " ";
}

TEST(ConsoleCountText, CarriesIntoEachNewDigitAndTakesTheExponentFormAt10To7) {
  struct Row {
    std::int32_t count;
    const char* text;
  } rows[] = {
      {0, " 0 "},           {1, " 1 "},           {9, " 9 "},
      {10, " 10 "},         {99, " 99 "},         {100, " 100 "},
      {1299, " 1299 "},     {1300, " 1300 "},     {99999, " 99999 "},
      {100000, " 100000 "}, {1500000, " 1500000 "}, {9999999, " 9999999 "},
      {10000000, " 1E+07 "}, {10000001, " 1E+07 "}, {10000050, " 1.000005E+07 "},
  };
  ConsoleCountText count;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    while (count.Count() < row.count) count.Next();
    EXPECT_EQ(count.Text(), row.text);
  }
}

// Each step's text is the console number text of the count and a blank:
// every count up to 1 100 000 (every carry up to seven digits), then
// every 997th and the counts around each power of ten up to 10^7 + 100.
TEST(ConsoleCountText, EveryStepIsWhatPrintNumberPrints) {
  ConsoleCountText count;
  EXPECT_EQ(count.Text(), PrintedNumber(0));
  while (count.Count() < 10000100) {
    count.Next();
    const std::int32_t n = count.Count();
    const bool near_power = n % 1000000 < 3 || n % 1000000 > 999997 || n >= 9999990;
    if (n <= 1100000 || n % 997 == 0 || near_power) {
      ASSERT_EQ(count.Text(), PrintedNumber(n)) << n;
    }
  }
}

}  // namespace
