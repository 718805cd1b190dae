/*
 * Checks the rounding, storing, division and power functions on extended values, mostly at the
 * points where a result changes: ties, range limits, signed zeros and exponents too large to
 * handle. Each test walks a table of rows, and a row holds either the expected value or the error
 * that must be raised. Values are mostly written as hex floats, so that the compiler adds no
 * decimal rounding, and are mostly compared through their hex text. Only powers without an exact
 * result get a tolerance.
 */
#include "textconv/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "support/expect_raises.h"
#include "support/extended_values.h"
#include "textconv/error_code.h"
#include "textconv/number_parse.h"

namespace {

// Rows use these two only as inputs that must raise; none expects them as a result.
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();

// Comparing this text is stricter than comparing values: -0.0 and 0.0 are equal as numbers but
// print differently, so a lost sign fails the test. Doubles and floats widen exactly on the way
// in, so stored results can be compared the same way.
std::string Hex(Extended value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La", AsLongDouble(value));
  return buffer;
}

// The last row shows why the width matters: -(2^52 + 2^-11) must floor to -(2^52 + 1), but passing
// through a double would drop the 2^-11 and give -2^52.
TEST(FloorAndTruncate, TowardMinusInfinityAndTowardZero) {
  struct Row {
    Extended x;
    Extended floor;
    Extended truncate;
  } rows[] = {
      {0x1.599999999999999ap+1L, 2.0L, 2.0L},  // 2.7
      {-1.5L, -2.0L, -1.0L},
      {-0.5L, -1.0L, -0.0L},
      {0.5L, 0.0L, 0.0L},
      {3.0L, 3.0L, 3.0L},
      // Whole numbers and fractions beyond the double's 53 bits stay exact.
      {0x1.fffffffffffffffep+62L, 0x1.fffffffffffffffcp+62L,
       0x1.fffffffffffffffcp+62L},
      {0x1.0000000000000002p+52L, 0x1p+52L, 0x1p+52L},
      {-0x1.0000000000000002p+52L, -0x1.0000000000001p+52L, -0x1p+52L},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.x));
    EXPECT_EQ(Hex(FloorNumber(row.x)), Hex(row.floor));
    EXPECT_EQ(Hex(TruncateNumber(row.x)), Hex(row.truncate));
  }
}

// The range is checked after rounding, which makes the limits lopsided: 32767.5 ties to the even
// 32768 and raises, while -32768.5 ties to -32768 and still fits. NaN and the infinities raise the
// same overflow.
TEST(RoundToInteger, TiesToEvenWithinTheWidth) {
  struct Row {
    Extended x;
    int width;
    std::optional<int> result;  // empty: raises 6
  } rows[] = {
      {0.5L, 16, 0},
      {1.5L, 16, 2},
      {2.5L, 16, 2},
      {3.5L, 16, 4},
      {-2.5L, 16, -2},
      {-0.5L, 16, 0},
      {0x1.3ffffffffffffffep+1L, 16, 2},  // just below 2.5
      {0x1.4000000000000002p+1L, 16, 3},  // just above 2.5
      {1999.0L, 16, 1999},
      {0x1.fffd99999999999ap+14L, 16, 32767},  // 32767.4
      {32767.5L, 16, std::nullopt},
      {-32768.5L, 16, -32768},
      {-0x1.00010000035afe54p+15L, 16, std::nullopt},  // -32768.5000001
      {40000.0L, 16, std::nullopt},
      {0x1.fffffffdf5c28f5cp+30L, 32, 2147483647},  // 2147483647.49
      {2147483647.5L, 32, std::nullopt},
      {2147483648.0L, 32, std::nullopt},
      {-2147483648.5L, 32, -2147483647 - 1},
      {-2147483649.0L, 32, std::nullopt},
      {kNaN, 16, std::nullopt},
      {kInfinity, 32, std::nullopt},
      {-kInfinity, 32, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.x) + " width " + std::to_string(row.width));
    if (row.result) {
      EXPECT_EQ(RoundToInteger(row.x, row.width), *row.result);
    } else {
      EXPECT_RAISES(RoundToInteger(row.x, row.width), ErrorCode::kOverflow);
    }
  }
}

// The same rounding on values that come from decimal text through ParseNumber.
TEST(RoundToInteger, EpochFieldsAndRecordNumbers) {
  struct Row {
    const char* text;
    int width;
    int result;
  } rows[] = {
      {"1999", 16, 1999}, {"01", 16, 1}, {"28", 16, 28},
      {"2.5", 32, 2},     {"3.5", 32, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(RoundToInteger(ParseNumber(row.text), row.width), row.result);
  }
}

// The largest double is 0x1.fffffffffffffp+1023. Half a unit above it is a tie that goes to the
// even neighbour 2^1024, so it raises; anything below that half still stores the largest double.
// At the small end 1.5 * 2^-1074 ties up to 2^-1073, and 2^-1075 ties down to zero.
TEST(StoreDouble, NearestEvenAndOverflow) {
  struct Row {
    Extended x;
    std::optional<double> stored;  // empty: raises 6
  } rows[] = {
      {0x1.00000000000008p+0L, 0x1p+0},  // tie: to even
      {0x1.00000000000018p+0L, 0x1.0000000000002p+0},
      {0x1.0000000000000802p+0L, 0x1.0000000000001p+0},
      {-0x1.00000000000007fep+0L, -0x1p+0},
      {0x1.fffffffffffff7fep+1023L, 0x1.fffffffffffffp+1023},
      {0x1.fffffffffffff8p+1023L, std::nullopt},
      {-0x1.fffffffffffff8p+1023L, std::nullopt},
      {0x1p+1100L, std::nullopt},
      // Below the double range: subnormal or zero, no report.
      {0x1.8p-1074L, 0x1p-1073},
      {0x1p-1075L, 0.0},
      {0x1.0000000000000002p-1075L, 0x1p-1074},
      {-0x1p-1080L, -0.0},
      {kNaN, std::nullopt},
      {kInfinity, std::nullopt},
      {-kInfinity, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.x));
    if (row.stored) {
      EXPECT_EQ(Hex(StoreDouble(row.x)), Hex(*row.stored));
    } else {
      EXPECT_RAISES(StoreDouble(row.x), ErrorCode::kOverflow);
    }
  }
}

// A negative value too small for a single keeps its sign as -0.0f, which only the hex text can
// tell from zero.
TEST(StoreSingle, OneRoundingFromExtended) {
  struct Row {
    Extended x;
    std::optional<float> stored;  // empty: raises 6
  } rows[] = {
      {0x1.000001p+0L, 0x1p+0f},  // tie: to even
      // Through double this would first become the tie 1 + 2^-24 and then 1.
      {0x1.000001000000001p+0L, 0x1.000002p+0f},
      {0x1.fffffefffffffffep+127L, 0x1.fffffep+127f},
      {0x1.ffffffp+127L, std::nullopt},
      {ParseNumber("1E39"), std::nullopt},
      {ParseNumber("3.4E38"), 0x1.ff933cp+127f},
      {0x1.8p-149L, 0x1p-148f},
      {0x1p-150L, 0.0f},
      {-0x1p-160L, -0.0f},
      {kNaN, std::nullopt},
      {-kInfinity, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.x));
    if (row.stored) {
      EXPECT_EQ(Hex(StoreSingle(row.x)), Hex(*row.stored));
    } else {
      EXPECT_RAISES(StoreSingle(row.x), ErrorCode::kOverflow);
    }
  }
}

TEST(Divide, ExtendedQuotientAndFailures) {
  EXPECT_EQ(Hex(Divide(1.0L, 3.0L)), Hex(0x1.5555555555555556p-2L));
  EXPECT_EQ(Hex(Divide(-7.0L, 2.0L)), Hex(-3.5L));
  // A zero divisor is reported ahead of anything else, so 0 / 0 is a division by zero, while
  // infinity / infinity, which has no zero in it, is an overflow. 2^16000 / 2^-1000 would be
  // 2^17000, past the extended range.
  struct Row {
    Extended a;
    Extended b;
    ErrorCode code;
  } rows[] = {
      {1.0L, 0.0L, ErrorCode::kDivisionByZero},
      {0.0L, 0.0L, ErrorCode::kDivisionByZero},
      {-1.0L, -0.0L, ErrorCode::kDivisionByZero},
      {0x1p+16000L, 0x1p-1000L, ErrorCode::kOverflow},
      {kInfinity, kInfinity, ErrorCode::kOverflow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.a) + " / " + Hex(row.b));
    EXPECT_RAISES(Divide(row.a, row.b), row.code);
  }
}

// A negative base needs a whole exponent below 2^64 in size: 2^64 - 1 is still seen as odd and
// gives -1, but 2^64 raises although it is whole. Results too small become zero without an error,
// even 2^-16384, which the format could hold as a subnormal.
TEST(RaisePower, SpecialBasesAndExactResults) {
  struct Row {
    Extended x;
    Extended y;
    Extended result;
    // Rows that leave this out expect a value; in the others the result is not looked at.
    ErrorCode code = ErrorCode::kNone;
  } rows[] = {
      {0.0L, 0.0L, 1.0L},
      {0.0L, 1.5L, 0.0L},
      {0.0L, -1.0L, 0, ErrorCode::kIllegalFunctionCall},
      {-8.0L, 1.5L, 0, ErrorCode::kIllegalFunctionCall},
      {-2.0L, 3.0L, -8.0L},
      {-2.0L, 2.0L, 4.0L},
      {-2.0L, -1.0L, -0.5L},
      {-2.0L, 0.0L, 1.0L},
      {-2.0L, 0.5L, 0, ErrorCode::kIllegalFunctionCall},
      {-1.0L, 0x1p+64L, 0, ErrorCode::kIllegalFunctionCall},
      {-1.0L, 0x1.fffffffffffffffep+63L, -1.0L},  // odd
      {-1.0L, 0x1.fffffffffffffffcp+63L, 1.0L},   // even
      {4.0L, 0.5L, 2.0L},
      {2.0L, -3.0L, 0.125L},
      {1.0L, 0x1.a3750647fcab18c2p+13287L, 1.0L},  // 1 ^ 1e4000
      {2.0L, 16383.0L, 0x1p+16383L},
      {2.0L, 16384.0L, 0, ErrorCode::kOverflow},
      {2.0L, -16384.0L, 0.0L},
      {0.5L, 20000.0L, 0.0L},
      {kNaN, 1.0L, 0, ErrorCode::kOverflow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.x) + " ^ " + Hex(row.y));
    if (row.code == ErrorCode::kNone) {
      EXPECT_EQ(Hex(RaisePower(row.x, row.y)), Hex(row.result));
    } else {
      EXPECT_RAISES(RaisePower(row.x, row.y), row.code);
    }
  }
}

// Units in the last place of the 64-bit significand between a and b.
long double UlpDistance(Extended a_value, Extended b_value) {
  const long double a = AsLongDouble(a_value), b = AsLongDouble(b_value);
  // A 64-bit significand with exponent e has steps of 2^(e - 63); for b near 4.6, e is 2 and a
  // step is 2^-61. The step comes from b, so b must be the exact value, finite and not zero.
  return std::fabs(a - b) / std::ldexp(1.0L, std::ilogb(b) - 63);
}

// Oracles: x^y of the extended inputs with 90-digit decimal logarithms and
// exponentials, rounded to the nearest extended value.
TEST(RaisePower, WithinTwoUnitsOfTheExactPower) {
  struct Row {
    Extended x;
    Extended y;
    Extended exact;
  } rows[] = {
      {0x1.623d70a3d70a3d7p+1L, 1.5L, 0x1.26a7438316602c08p+2L},  // 2.7675
      {0.5L, 1.5L, 0x1.6a09e667f3bcc908p-2L},
      {10.0L, -0.75L, 0x1.6c310e3769f3e8dap-3L},
      {3.0L, 0x1.5555555555555556p-2L, 0x1.7137449123ef65cep+0L},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.x) + " ^ " + Hex(row.y));
    // A NaN result fails here too, since no comparison with NaN holds.
    EXPECT_LE(UlpDistance(RaisePower(row.x, row.y), row.exact), 2.0L);
  }
}

}  // namespace
