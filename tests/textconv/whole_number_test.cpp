// The whole-text reader: the types its callers use, what each refuses.
#include "textconv/whole_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace {

template <typename Number>
struct Row {
  const char* text;
  // Empty means refused; a 0 that was read is a value and differs from it.
  std::optional<Number> value;
};

// Number has to be named in the call, because it cannot be deduced from nested braces.
template <typename Number>
void ExpectRows(std::initializer_list<Row<Number>> rows) {
  for (const Row<Number>& row : rows) {
    // The quotes make an empty text and blanks at either end visible.
    SCOPED_TRACE(std::string("'") + row.text + "'");
    EXPECT_EQ(WholeNumber<Number>(row.text), row.value);
  }
}

TEST(WholeNumber, Unsigned) {
  ExpectRows<std::uint32_t>({
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1\r", std::nullopt},
      {"1x", std::nullopt},
      {"0x10", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
  });
}

// The lowest value has a magnitude one above INT64_MAX, so reading the digits as a positive number
// and negating it would overflow.
TEST(WholeNumber, Signed) {
  ExpectRows<std::int64_t>({
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", INT64_MIN},
      {"-0", 0},
      {"-", std::nullopt},
      {"--1", std::nullopt},
      {"12 13", std::nullopt},
  });
}

TEST(WholeNumber, Floating) {
  ExpectRows<double>({
      {"15.5", 15.5},
      {"2.5e1", 25.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"-0.0001", -0.0001},
      {"0x1p3", std::nullopt},  // no hexadecimal form
      {"1,5", std::nullopt},    // the C locale's point, whatever the locale
      {"1e", std::nullopt},
      {"e1", std::nullopt},
      {"", std::nullopt},
      {" 1", std::nullopt},
  });
  // Both words are read as numbers, so a caller that needs a finite value has to check for it. A
  // nan could not stand in the rows above, as it is unequal even to itself.
  EXPECT_TRUE(std::isinf(*WholeNumber<double>("inf")));
  EXPECT_TRUE(std::isnan(*WholeNumber<double>("nan")));
}

}  // namespace
