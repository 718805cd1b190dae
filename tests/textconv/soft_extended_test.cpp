// The software extended type on the hard cases, by name: ties, carries,
// cancellation, gradual underflow, overflow, signed zeros, the masked
// responses, narrowing and whole numbers. Exact values as hexadecimal
// literals. Runs on every machine (soft_extended_x87_test.cpp holds the
// type to the x87 unit itself, where there is one).
#include "textconv/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

using Limits = std::numeric_limits<SoftExtended>;

// Gives the sign and exponent field, then the significand, as fixed-width hex: 1 reads
// "3fff:8000000000000000". The tests compare these strings rather than the values because == takes
// +0 and -0 for equal and never matches a NaN with itself, so a wrong zero sign or NaN pattern
// would go unnoticed.
std::string Bits(SoftExtended x) {
  char text[40];
  // The cast makes the argument match %llx on platforms where std::uint64_t is unsigned long. The
  // text is 21 characters and a terminator, within the 40.
  std::snprintf(text, sizeof text, "%04x:%016llx", x.SignExponent(),
                static_cast<unsigned long long>(x.Significand()));
  return text;
}

// Exponent field 1 with only the integer bit set. One step lower the field is 0 and the integer
// bit is clear.
constexpr SoftExtended kMinNormal = 0x1p-16382L;
// One unit of the subnormal range, a significand of 1: 2^-16382 x 2^-63. The spacing stays at this
// value throughout the subnormals.
constexpr SoftExtended kMinSubnormal = 0x1p-16445L;

struct OperationRow {
  const char* name;
  SoftExtended a;
  char operation;
  SoftExtended b;
  SoftExtended result;
};

// Division is the default, so a mistyped operation character in a row would divide rather than
// fail.
SoftExtended Apply(char operation, SoftExtended a, SoftExtended b) {
  switch (operation) {
    case '+':
      return a + b;
    case '-':
      return a - b;
    case '*':
      return a * b;
    default:
      return a / b;
  }
}

TEST(SoftExtended, RoundsEveryOperationOnceToNearestWithTiesToEven) {
  // Near 1 the last place is worth 2^-63, so adding 2^-64 is a tie: 1 has an even significand and
  // stays, while 1 + 2^-63 is odd and moves up to 1 + 2^-62. Just below 1 the spacing halves,
  // hence the 2^-65 in the subtraction row. The product tie is (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64,
  // whose last term is dropped. At the top, the largest value's unit is 2^16320; adding 2^16319 is
  // a tie from an odd significand, so it rounds up to infinity.
  const OperationRow rows[] = {
      {"half a unit to the even neighbour below", 0x1p0L, '+', 0x1p-64L, 0x1p0L},
      {"half a unit to the even neighbour above", 0x1.0000000000000002p0L, '+', 0x1p-64L,
       0x1.0000000000000004p0L},
      {"just above half a unit, by a bit far below", 0x1p0L, '+', 0x1.0000000000000002p-64L,
       0x1.0000000000000002p0L},
      {"a bit far below only", 0x1p0L, '+', 0x1p-200L, 0x1p0L},
      {"a bit far below, subtracted", 0x1p0L, '-', 0x1p-200L, 0x1p0L},
      {"just over half a unit below 1, subtracted", 0x1p0L, '-', 0x1.0000000000000002p-65L,
       0x1.fffffffffffffffep-1L},
      {"exact cancellation", 0x1.0000000000000002p0L, '-', 0x1p0L, 0x1p-63L},
      {"a carry into the next binade", 0x1.fffffffffffffffep0L, '+', 0x1p-63L, 0x1p1L},
      {"a carry by rounding", 0x1.fffffffffffffffep0L, '+', 0x1.8p-64L, 0x1p1L},
      {"tie in a product", 0x1.00000001p0L, '*', 0x1.00000001p0L, 0x1.00000002p0L},
      {"above the tie in a product", 0x1.00000001p0L, '*', 0x1.0000000100000002p0L,
       0x1.0000000200000004p0L},
      {"a product rounding up to the next power of two", 0x1.0000000000000002p0L, '*',
       0x1.fffffffffffffffcp0L, 0x1p1L},
      {"one third", 0x1p0L, '/', 0x1.8p1L, 0x1.5555555555555556p-2L},
      {"two thirds", 0x1p1L, '/', 0x1.8p1L, 0x1.5555555555555556p-1L},
      {"an exact quotient", 0x1.8p2L, '/', 0x1.8p1L, 0x1p1L},
      {"a quotient just below 1", 0x1.fffffffffffffffcp-1L, '/', 0x1.fffffffffffffffep-1L,
       0x1.fffffffffffffffep-1L},
      // Gradual underflow: results below 2^-16382 keep their bits down to 2^-16445.
      {"a subnormal difference", kMinNormal, '-', kMinSubnormal, 0x1.fffffffffffffffcp-16383L},
      {"a subnormal product, exact", kMinNormal, '*', 0x1p-1L, 0x1p-16383L},
      {"a subnormal tie to even", 0x1p-16445L, '*', 0x1.8p0L, 0x1p-16444L},
      {"a subnormal tie rounding up to the smallest normal", 0x1.fffffffffffffffep-1L, '*',
       kMinNormal, kMinNormal},
      {"a quotient into the subnormals", 0x1.8p-16444L, '/', 0x1p1L, 0x1p-16444L},
      {"below half the smallest subnormal", 0x1p-16445L, '*', 0x1p-2L, 0x0p0L},
      {"two subnormals sum to a normal number", 0x1p-16383L, '+', 0x1p-16383L, kMinNormal},
      // Beyond the largest finite value: infinity, as the unit's masked
      // overflow gives when rounding to nearest.
      {"overflow in a product", 0x1p16383L, '*', 0x1p1L, Limits::infinity()},
      {"overflow by rounding", Limits::max(), '+', 0x1p16319L, Limits::infinity()},
      {"the largest finite value stays", Limits::max(), '+', 0x1.fffffffffffffffep16318L,
       Limits::max()},
      {"division by zero", -0x1p0L, '/', 0x0p0L, -Limits::infinity()},
  };
  for (const OperationRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Bits(Apply(row.operation, row.a, row.b)), Bits(row.result));
  }
}

TEST(SoftExtended, SignedZerosAndTheMaskedInvalidResponse) {
  // Negating a variable makes the -0 here, so the checks below also rely on unary minus flipping
  // the sign of a zero.
  const SoftExtended zero = 0x0p0L, minus_zero = -zero;
  const SoftExtended three = 0x1.8p1L;
  EXPECT_EQ(Bits(three - three), Bits(zero));  // x - x is +0
  // A sum of zeros is negative only when both are; mixed signs give +0 when rounding to nearest.
  EXPECT_EQ(Bits(minus_zero + minus_zero), Bits(minus_zero));
  EXPECT_EQ(Bits(minus_zero + zero), Bits(zero));
  // Products and quotients take the exclusive or of the operands' signs, even when the result is
  // zero.
  EXPECT_EQ(Bits(minus_zero * three), Bits(minus_zero));
  EXPECT_EQ(Bits(three / -Limits::infinity()), Bits(minus_zero));
  EXPECT_TRUE(zero == minus_zero);
  EXPECT_FALSE(zero < minus_zero);

  // The real indefinite, as the unit answers an invalid operation.
  const std::string indefinite = "ffff:c000000000000000";
  // The expected pattern is a quiet NaN with its sign set: exponent field 7fff, then the integer
  // bit and the top fraction bit. IsNaN alone would accept other signs and payloads.
  EXPECT_EQ(Bits(Limits::infinity() - Limits::infinity()), indefinite);
  EXPECT_EQ(Bits(zero * Limits::infinity()), indefinite);
  EXPECT_EQ(Bits(zero / zero), indefinite);
  EXPECT_EQ(Bits(Limits::infinity() / Limits::infinity()), indefinite);

  // A NaN is unordered and comes through an operation as it went in.
  const SoftExtended nan = Limits::quiet_NaN();
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < three || nan > three || nan <= three || nan >= three);
  // The NaN is the right operand of a subtraction and must keep its sign, so a subtraction done as
  // adding the negated operand has to leave NaNs out of the negation.
  EXPECT_EQ(Bits(three - nan), Bits(nan));
  EXPECT_EQ(Bits(-nan + three), Bits(-nan));
}

// The row just above a single tie shows why single may not be reached through double. 1 + 2^-24 +
// 2^-60 rounds to 1 + 2^-24 as a double, and that is a tie which would then go to 1; rounded once,
// it is above the tie and gives 1 + 2^-23.
TEST(SoftExtended, NarrowsToDoubleAndSingleWithOneRounding) {
  struct Row {
    const char* name;
    SoftExtended x;
    double as_double;
    float as_single;
  } rows[] = {
      {"a double tie to even", 0x1.00000000000008p0L, 0x1p0, 0x1p0f},
      {"a double tie, up", 0x1.00000000000018p0L, 0x1.0000000000002p0, 0x1p0f},
      {"a single tie to even; no double in between", 0x1.000001p0L, 0x1.000001p0, 0x1p0f},
      {"just above a single tie, below a double one", 0x1.000001000000001p0L,
       0x1.000001p0, 0x1.000002p0f},
      {"subnormal double", 0x1.8p-1074L, 0x1p-1073, 0.0f},
      {"half the smallest double", 0x1p-1075L, 0.0, 0.0f},
      {"just above half the smallest double", 0x1.0000000000000002p-1075L, 0x1p-1074, 0.0f},
      {"subnormal single", 0x1.8p-149L, 0x1.8p-149, 0x1p-148f},
      {"rounding up into the smallest normal double", 0x1.fffffffffffffffep-1023L, 0x1p-1022,
       0.0f},
      {"the largest double", 0x1.fffffffffffff7fep1023L, 0x1.fffffffffffffp1023,
       std::numeric_limits<float>::infinity()},
      {"past the largest double", 0x1.fffffffffffff8p1023L, std::numeric_limits<double>::infinity(),
       std::numeric_limits<float>::infinity()},
      {"past the largest single", 0x1.ffffffp127L, 0x1.ffffffp127,
       std::numeric_limits<float>::infinity()},
      {"minus zero", -0x0p0L, -0.0, -0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Compared as bits so that the minus zero row fails if the sign is lost.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(row.x)),
              std::bit_cast<std::uint64_t>(row.as_double));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(row.x)),
              std::bit_cast<std::uint32_t>(row.as_single));
  }
}

TEST(SoftExtended, IntegersSinglesAndDoublesEnterExactly) {
  // The most negative integers have magnitudes, 2^15 here and 2^63 below, that their own signed
  // type cannot hold, so the magnitude has to be taken in a wider or unsigned type.
  EXPECT_EQ(Bits(SoftExtended(std::int16_t{-32768})), Bits(-0x1p15L));
  EXPECT_EQ(Bits(SoftExtended(std::int32_t{2147483647})), Bits(0x1.fffffffcp30L));
  EXPECT_EQ(Bits(SoftExtended(std::numeric_limits<std::int64_t>::min())), Bits(-0x1p63L));
  // 2^64 - 1 fills the 64-bit significand exactly, so it enters without rounding.
  EXPECT_EQ(Bits(SoftExtended(~std::uint64_t{0})), Bits(0x1.fffffffffffffffep63L));
  EXPECT_EQ(Bits(SoftExtended(0)), "0000:0000000000000000");
  EXPECT_EQ(Bits(SoftExtended(0x1p-1074)), Bits(0x1p-1074L));  // a subnormal double is normal here
  EXPECT_EQ(Bits(SoftExtended(0x1.fffffffffffffp1023)), Bits(0x1.fffffffffffffp1023L));
  EXPECT_EQ(Bits(SoftExtended(0x1p-149f)), Bits(0x1p-149L));
  EXPECT_EQ(Bits(SoftExtended(-0.0)), "8000:0000000000000000");
  EXPECT_EQ(static_cast<std::int32_t>(SoftExtended(-0x1.fffffffcp30L)), -2147483647);
  EXPECT_EQ(static_cast<std::int32_t>(SoftExtended(-0x1.8p1L)), -3);
  // This value is above the signed 64-bit maximum, so the unsigned conversion cannot go through
  // std::int64_t.
  EXPECT_EQ(static_cast<std::uint64_t>(SoftExtended(0x1.fffffffffffffffep63L)), ~std::uint64_t{0});
}

TEST(SoftExtended, WholeNumbersTowardMinusInfinityTowardZeroAndToNearest) {
  struct Row {
    SoftExtended x;
    SoftExtended floor;
    SoftExtended truncate;
    SoftExtended nearest;
  } rows[] = {
      {0x1.4p1L, 0x1p1L, 0x1p1L, 0x1p1L},      // 2.5: the tie to even
      {0x1.cp1L, 0x1.8p1L, 0x1.8p1L, 0x1p2L},  // 3.5
      {-0x1.4p1L, -0x1.8p1L, -0x1p1L, -0x1p1L},
      {0x1p-1L, 0x0p0L, 0x0p0L, 0x0p0L},     // 0.5
      {-0x1p-1L, -0x1p0L, -0x0p0L, -0x0p0L},  // the sign of a zero kept
      {0x1.0000000000000002p-1L, 0x0p0L, 0x0p0L, 0x1p0L},
      {-0x1p-16445L, -0x1p0L, -0x0p0L, -0x0p0L},
      // 2^62 - 1/2 and 2^63 - 1/2: ties at the last fraction bit there is.
      {0x1.fffffffffffffffcp61L, 0x1.fffffffffffffff8p61L, 0x1.fffffffffffffff8p61L, 0x1p62L},
      {-0x1.fffffffffffffffcp61L, -0x1p62L, -0x1.fffffffffffffff8p61L, -0x1p62L},
      {0x1.fffffffffffffffep62L, 0x1.fffffffffffffffcp62L, 0x1.fffffffffffffffcp62L, 0x1p63L},
      {0x1.fffffffffffffffep63L, 0x1.fffffffffffffffep63L, 0x1.fffffffffffffffep63L,
       0x1.fffffffffffffffep63L},  // 2^64 - 1: whole already
      {-0x1.fffffffffffffffep-1L, -0x1p0L, -0x0p0L, -0x1p0L},
      {Limits::infinity(), Limits::infinity(), Limits::infinity(), Limits::infinity()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Bits(row.x));
    // The test is on the rounded value, not on x: 2^63 - 1/2 is itself below 2^63 but rounds up to
    // it, which std::int64_t cannot hold. That row, 2^64 - 1 and infinity are checked only for
    // Floor and Truncate.
    if (!row.x.IsInfinite() && row.nearest < SoftExtended(0x1p63L)) {
      // As integers, a nearest value of -0 and one of +0 are the same, so the sign of a zero is
      // not checked here.
      EXPECT_EQ(row.x.NearestInt64(), static_cast<std::int64_t>(row.nearest));
    }
    // Bits tells -0 from +0: for -1/2 Floor gives -1, but Truncate must give -0.
    EXPECT_EQ(Bits(row.x.Floor()), Bits(row.floor));
    EXPECT_EQ(Bits(row.x.Truncate()), Bits(row.truncate));
  }
}

// Above the normal range's lower end only the exponent changes. Below it bits are lost: 1.5 x
// 2^-16447 is 0.375 of the smallest subnormal and becomes 0. The factor 70000 takes the biased
// exponent to 86383, which cut to 16 bits would be 20847 and look finite, so the range must be
// checked before the exponent is packed.
TEST(SoftExtended, ScalesByPowersOfTwoRoundingOnlyBelowTheNormalRange) {
  struct Row {
    SoftExtended x;
    int n;
    SoftExtended result;
  } rows[] = {
      {0x1.8p0L, 100, 0x1.8p100L},
      {0x1.8p0L, -16382, 0x1.8p-16382L},
      {0x1.8p0L, -16445, 0x1p-16444L},  // 1.5 x 2^-16445: tie to even
      {0x1.8p0L, -16447, 0x0p0L},
      {0x1p-16445L, 16445, 0x1p0L},  // a subnormal back to normal
      {0x1p0L, 16384, Limits::infinity()},
      {-0x1p0L, 70000, -Limits::infinity()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Bits(row.x) + " * 2^" + std::to_string(row.n));
    EXPECT_EQ(Bits(row.x.ScaleByPowerOfTwo(row.n)), Bits(row.result));
  }
}

TEST(SoftExtended, ComparesExactly) {
  // The two differ by 2^-63, which is lost if either side is narrowed to double first.
  EXPECT_TRUE(SoftExtended(0x1.0000000000000002p0L) > SoftExtended(1));
  EXPECT_TRUE(SoftExtended(-0x1.0000000000000002p0L) < SoftExtended(-1));
  EXPECT_TRUE(kMinSubnormal < kMinNormal);
  // Between negative values the order of magnitudes is reversed.
  EXPECT_TRUE(-kMinNormal < -kMinSubnormal);
  EXPECT_TRUE(-Limits::infinity() < Limits::lowest());
  EXPECT_TRUE(SoftExtended(0.1f) > SoftExtended(0.1));  // the single 0.1 is the larger
  // 16777217 is 2^24 + 1, which a single cannot hold; an integer that entered through float would
  // become 16777216 and compare equal.
  EXPECT_TRUE(SoftExtended(16777217) > SoftExtended(16777216.0f));
}

}  // namespace
