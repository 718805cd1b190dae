#include "textconv/number_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "textconv/error_code.h"

namespace {

// Exact comparison, sign of zero included.
std::string Hex(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", value);
  return buffer;
}

// The code ParseNumber raised, or kNone with the value.
struct Outcome {
  ErrorCode code = ErrorCode::kNone;
  double value = 0.0;
};

Outcome Parse(const std::string& text) {
  try {
    return {ErrorCode::kNone, ParseNumber(text)};
  } catch (const RaisedError& e) {
    return {e.code, 0.0};
  }
}

struct Row {
  std::string text;
  double value;
  ErrorCode code = ErrorCode::kNone;
};

void CheckRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE("text \"" + row.text + "\"");
    const Outcome outcome = Parse(row.text);
    EXPECT_EQ(ErrorNumber(outcome.code), ErrorNumber(row.code));
    if (row.code == ErrorCode::kNone) {
      EXPECT_EQ(Hex(outcome.value), Hex(row.value));
    }
  }
}

constexpr ErrorCode k6 = ErrorCode::kOverflow;
constexpr ErrorCode k13 = ErrorCode::kTypeMismatch;
constexpr double kLargestDouble = 0x1.fffffffffffffp+1023;

TEST(ParseNumber, DecimalEdgeCases) {
  CheckRows({
      {"1.5", 1.5},
      {"1.5!", 1.5},
      {"1.5#", 1.5},
      {"  12", 12},
      {"12%", 12},
      {"12&", 12},
      {"0.0785342", 0x1.41ad13c9e16p-4},
      {"2451000.5", 2451000.5},
      {"1 2 3", 123},
      {"12 34.5 6", 0x1.34a3d70a3d70ap+10},
      {"- 5", -5},
      {"1.5E 2", 150},
      {"\t5", 5},
      {"\n5", 5},
      {"\r5", 5},
      {"-0", 0.0},
      {"-.5", -0.5},
      {".5", 0.5},
      {"", 0.0},
      {"abc", 0.0},
      {"x5", 0.0},
      {"$5", 0.0},
      {"E5", 0.0},
      {"-", 0.0},
      {".", 0.0},
      {"++5", 0.0},
      {"..5", 0.0},
      {"1,000", 1},
      {"1..5", 1},
      {"1.2.3", 0x1.3333333333333p+0},
      {"5-", 5},
      {"1E5", 100000},
      {"1e+05", 100000},
      {"1D2", 100},
      {"1E-2", 0x1.47ae147ae147bp-7},
      {"1e", 1},
      {"1E+", 1},
      {"1.7976931348623157e308", kLargestDouble},
      {"1.797693134862315807e308", kLargestDouble},
      {"1.7976931348623159e308", 0, k6},
      {"1e400", 0, k6},
      {"1e32767", 0, k6},
      {"123456789012345678901234", 0x1.a249b1f10a06dp+76},
      {"1" + std::string(199, '0'), 0x1.d8ba7f519c84fp+421},
      {std::string(130, ' ') + "7", 7},
  });
}

TEST(ParseNumber, DecimalBeyondTheTable) {
  CheckRows({
      // Blanks: CR is skipped inside a number but not before "&".
      {"1 e 5", 100000},
      {"\r&H10", 0.0},
      {" \t\n-\r1 .\t5", -1.5},
      // Leading zeros on either side of the point do not count as digits.
      {"0000000000000000000000001.5", 1.5},
      {"0.0000000000000000000000015", 0x1.d03a3e67cd5fbp-80},
      // The 20th digit is cut, not rounded: both read 1999999999999999999 x 10.
      {"19999999999999999994", 0x1.158e460913dp+64},
      {"19999999999999999999", 0x1.158e460913dp+64},
      // Double rounding of the scaling: not the nearest double
      // (0x1.bc22ded1c5b47p+135, 0x1.ad3f066e3bb5p+52, 0x1.ffeebfc8b81b5p-36).
      {"7556586080467168360e22", 0x1.bc22ded1c5b48p+135},
      {"75513788662894875e-1", 0x1.ad3f066e3bb4fp+52},
      {"291e-13", 0x1.ffeebfc8b81b6p-36},
      // Underflow is silent; the sign stays, except on a zero mantissa.
      {"4.9406564584124654e-324", 0x0.0000000000001p-1022},
      {"2e-324", 0.0},
      {"-1e-400", -0.0},
      {"-0e5", 0.0},
      {"-0.000", 0.0},
      // The exponent saturates at 32767; its later digits are still read.
      {"1e-99999999", 0.0},
      {"0e99999999", 0.0},
      {"1e99999999!", 0, k6},
      {"1E0000000000000000000000002", 100},
      {"1e2.5", 100},
      {"1e2e3", 100},
  });
}

TEST(ParseNumber, WindowOf128Characters) {
  CheckRows({
      // Shorter than 128: all of it, however many blanks lead.
      {std::string(120, ' ') + "1234567", 1234567},
      // 128 or more: the window starts after the leading blanks.
      {std::string(127, ' ') + "7", 7},
      {std::string(100, ' ') + "1" + std::string(199, '0'),
       0x1.d8ba7f519c84fp+421},
      // A point in the window moves the cut: 126 zeros, then "1." and 9.
      {std::string(126, '0') + "1.9", 1},
      {std::string(127, '0') + "5", 5},
      {std::string(128, '0') + "5", 0.0},
  });
}

TEST(ParseNumber, TypeSuffixes) {
  CheckRows({
      {"-32768%", -32768},
      {"32767%", 32767},
      {"32768%", 0, k13},
      {"-32769%", 0, k13},
      {"1.0%", 0, k13},
      {"1.5%", 0, k13},
      {"1e2%", 0, k13},
      {"1E%", 0, k13},
      {"1 %", 1},
      {"32768 %", 0, k13},
      {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0},
      {"2147483648&", 0, k13},
      {"1.5&", 0, k13},
      {"1.2345@", 0x1.3c083126e978dp+0},
      {"1.23456@", 0, k13},
      {"1e2@", 0, k13},
      {"922337203685477.5807@", 0x1.a36e2eb1c432dp+49},
      {"922337203685477.5808@", 0, k13},
      {"-922337203685477.5808@", -0x1.a36e2eb1c432dp+49},
      {"-922337203685477.5809@", 0, k13},
      {"9223372036854775807@", 0, k13},
      {"00000000000000000000012.5@", 12.5},
      // A lone sign or point reads nothing, so nothing carries a suffix.
      {"-%", 0.0},
      {".@", 0.0},
      // Only the character right after the number is a suffix.
      {"12$%", 12},
      {"12!%", 12},
  });
}

TEST(ParseNumber, RadixNumbers) {
  CheckRows({
      {"&H10", 16},
      {"&h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {"&17", 15},
      {"&HFFFF", -1},
      {"&HFFFF&", 65535},
      {"&H8000", -32768},
      {"&H7FFF%", 32767},
      {"&HFFFF%", -1},
      {"&H10000", 65536},
      {"&H10000%", 0, k13},
      {"&HFFFFFFFF", -1},
      {"&O37777777777", -1},
      {"&H80000000", -2147483648.0},
      {"&H7FFFFFFF&", 2147483647},
      {"&H80000000&", 0, k13},
      {"&H+5", 5},
      {"&H-5", 0, k6},
      {"&H-0", 0.0},
      {"&H100000000", 0, k6},
      {"&O40000000000", 0, k6},
      {"&H00000000FFFFFFFF", -1},
      {"&HZ", 0.0},
      {"&", 0.0},
      {"&O8", 0.0},
      {"&H1.5", 1},
      {"&HFF FF", 255},
      {"  &H10", 16},
  });
}

// Random decimals of 1 to 19 significant digits against glibc, whose strtod
// and strtold round correctly. The scaling rounds up to six times in
// extended precision (three table entries, three products, each within
// 2^-64 relative), so the value before the last rounding lies within 2^-61
// of the true one: the result may differ from the nearest double only by
// one unit, and only when the true value lies that close to the midpoint
// between the two.
TEST(ParseNumber, RandomDecimalsAgainstCorrectRounding) {
  constexpr unsigned kSeed = 20260917;
  std::mt19937_64 random(kSeed);
  for (int i = 0; i < 200000; ++i) {
    const int digit_count = 1 + static_cast<int>(random() % 19);
    std::string digits;
    digits += static_cast<char>('1' + random() % 9);
    for (int k = 1; k < digit_count; ++k) {
      digits += static_cast<char>('0' + random() % 10);
    }
    // The value lies below 10^magnitude: up to 10^307, so it never overflows.
    const int point = static_cast<int>(random() % (digit_count + 1));
    const int magnitude = static_cast<int>(random() % 638) - 330;
    const int exponent = magnitude - point;
    std::string text = digits.substr(0, point) + "." + digits.substr(point) +
                       "e" + std::to_string(exponent);
    if (random() % 2 == 0) text = "-" + text;
    SCOPED_TRACE("seed " + std::to_string(kSeed) + " input " + text);

    const double nearest = std::strtod(text.c_str(), nullptr);
    const long double close = std::strtold(text.c_str(), nullptr);
    const double parsed = ParseNumber(text);
    if (parsed == nearest && std::signbit(parsed) == std::signbit(nearest)) {
      continue;
    }
    ASSERT_EQ(std::nextafter(nearest, parsed), parsed)
        << Hex(parsed) << " vs nearest " << Hex(nearest);
    const long double midpoint =
        (static_cast<long double>(nearest) + parsed) / 2;  // exact
    ASSERT_LE(std::fabs(close - midpoint), std::fabs(midpoint) * 0x1p-60L)
        << Hex(parsed) << " vs nearest " << Hex(nearest);
  }
}

// A decimal whose value is a double reads as exactly that double: the
// scaling error stays far below half a unit.
TEST(ParseNumber, DecimalsThatAreDoublesReadExactly) {
  constexpr unsigned kSeed = 7;
  std::mt19937_64 random(kSeed);
  for (int i = 0; i < 100000; ++i) {
    // m / 2^j and m * 2^j for a 24-bit m: the first has j more decimals
    // (m * 5^j), both at most 19 significant digits.
    const std::uint64_t m = 1 + random() % (1U << 24);
    const int j = static_cast<int>(random() % 14);
    char text[64];
    double exact;
    if (random() % 2 == 0) {
      std::uint64_t scaled = m;
      for (int k = 0; k < j; ++k) scaled *= 5;
      std::snprintf(text, sizeof text, "%llue-%d",
                    static_cast<unsigned long long>(scaled), j);
      exact = std::ldexp(static_cast<double>(m), -j);
    } else {
      std::snprintf(text, sizeof text, "%llu",
                    static_cast<unsigned long long>(m << j));
      exact = static_cast<double>(m << j);
    }
    SCOPED_TRACE(std::string("seed 7 input ") + text);
    ASSERT_EQ(Hex(ParseNumber(text)), Hex(exact));
  }
}

}  // namespace
