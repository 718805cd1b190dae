// The power-of-ten table against exact big-integer arithmetic.
#include "textconv/powers_of_ten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "support/exact_decimal.h"
#include "support/extended_values.h"

namespace {

// Every row is the extended value nearest to its power of ten: with the row
// m x 2^e (m of 64 bits), 10^k lies strictly between the midpoints to the
// neighbours, (2m - 1) x 2^(e-1) and (2m + 1) x 2^(e-1), worked out exactly.
// No power of ten is a midpoint, so "strictly" loses no row.
TEST(PowerOfTen, EveryRowIsTheNearestExtendedValue) {
  // The oracle on a midpoint of 65 bits: (2^64 + 1) x 2^-1.
  const ExactDecimal midpoint = ExactExpansion((static_cast<unsigned __int128>(1) << 64) + 1, -1);
  EXPECT_EQ(midpoint.digits, "92233720368547758085");
  EXPECT_EQ(midpoint.exponent, 19);
  for (int k = kMinPowerOfTen; k <= kMaxPowerOfTen; ++k) {
    SCOPED_TRACE("10^" + std::to_string(k));
    int e = 0;
    const long double fraction = std::frexp(AsLongDouble(PowerOfTen(k)), &e);  // in [0.5, 1)
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    e -= 64;
    ASSERT_GE(m, std::uint64_t{1} << 63) << "not a normal extended value";
    const ExactDecimal power{"1", k + 1};
    const ExactDecimal below = ExactExpansion(2 * static_cast<unsigned __int128>(m) - 1, e - 1);
    const ExactDecimal above = ExactExpansion(2 * static_cast<unsigned __int128>(m) + 1, e - 1);
    EXPECT_LT(CompareExact(below, power), 0) << "the row is more than half a unit above";
    EXPECT_LT(CompareExact(power, above), 0) << "the row is more than half a unit below";
  }
}

// The scaling constants of ParseNumber, each worked out by hand with exact
// rational arithmetic.
TEST(PowerOfTen, ParseNumbersScalingConstants) {
  struct Entry {
    int exponent;
    Extended value;
  } entries[] = {
      {1, 0x1.4p+3L},
      {2, 0x1.9p+6L},
      {3, 0x1.f4p+9L},
      {4, 0x1.388p+13L},
      {5, 0x1.86ap+16L},
      {6, 0x1.e848p+19L},
      {7, 0x1.312dp+23L},
      {8, 0x1.7d784p+26L},
      {16, 0x1.1c37937e08p+53L},
      {24, 0x1.a784379d99db42p+79L},
      {32, 0x1.3b8b5b5056e16b3cp+106L},
      {40, 0x1.d6329f1c35ca4bfap+132L},
      {48, 0x1.5e531a0a1c872baep+159L},
      {56, 0x1.05031e2503da894p+186L},
      {64, 0x1.84f03e93ff9f4daap+212L},
      {128, 0x1.27748f9301d319cp+425L},
      {192, 0x1.c0e1ef1a724eaad6p+637L},
      {256, 0x1.54fdd7f73bf3bd1cp+850L},
      {320, 0x1.03085e53e599c6ecp+1063L},
      {-1, 0x1.999999999999999ap-4L},
      {-2, 0x1.47ae147ae147ae14p-7L},
      {-3, 0x1.0624dd2f1a9fbe76p-10L},
      {-4, 0x1.a36e2eb1c432ca58p-14L},
      {-5, 0x1.4f8b588e368f0846p-17L},
      {-6, 0x1.0c6f7a0b5ed8d36cp-20L},
      {-7, 0x1.ad7f29abcaf48578p-24L},
      {-8, 0x1.5798ee2308c39dfap-27L},
      {-16, 0x1.cd2b297d889bc2b6p-54L},
      {-24, 0x1.357c299a88ea76a6p-80L},
      {-32, 0x1.9f623d5a8a732974p-107L},
      {-40, 0x1.16c262777579c58cp-133L},
      {-48, 0x1.7624f8a762fd82b2p-160L},
      {-56, 0x1.f62b0b257c0d1a5ep-187L},
      {-64, 0x1.50ffd44f4a73d34ap-213L},
      {-128, 0x1.bba08cf8c979c942p-426L},
      {-192, 0x1.23ff06eea847980cp-638L},
      {-256, 0x1.8062864ac6f43274p-851L},
      {-320, 0x1.fa01712e8f0471a2p-1064L},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE("10^" + std::to_string(entry.exponent));
    EXPECT_EQ(PowerOfTen(entry.exponent), entry.value);
  }
}

}  // namespace
