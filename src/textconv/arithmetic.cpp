// The arithmetic environment: narrowing stores, integer rounding and the
// power operation, with every failure checked explicitly. Hardware traps
// stay masked (they would turn into signals, not ErrorCodes).
#include "textconv/arithmetic.h"

#include <cassert>
#include <cmath>

#include "textconv/error_code.h"

std::int32_t RoundToInteger(Extended x, int width) {
  assert(width == 16 || width == 32);
  const std::int64_t limit = width == 16 ? 32768 : 2147483648;
  // From 2^32 on nothing is in range, and NaN fails the comparison too;
  // below it the nearest whole number (ties to even, so -32768.5 gives
  // -32768) is exact in 64 bits.
  constexpr Extended kTwoTo32 = 0x1p32;
  if (!(Magnitude(x) < kTwoTo32)) Raise(ErrorCode::kOverflow);
  const std::int64_t whole = NearestInt64(x);
  if (whole < -limit || whole > limit - 1) Raise(ErrorCode::kOverflow);
  return static_cast<std::int32_t>(whole);
}

double StoreDouble(Extended x) {
  if (IsNaN(x)) Raise(ErrorCode::kOverflow);
  // One rounding, extended to double, nearest with ties to even.
  const double stored = static_cast<double>(x);
  if (std::isinf(stored)) Raise(ErrorCode::kOverflow);
  return stored;
}

float StoreSingle(Extended x) {
  if (IsNaN(x)) Raise(ErrorCode::kOverflow);
  // Straight from extended to single: going through double would round twice.
  const float stored = static_cast<float>(x);
  if (std::isinf(stored)) Raise(ErrorCode::kOverflow);
  return stored;
}

Extended Divide(Extended a, Extended b) {
  if (b == 0) Raise(ErrorCode::kDivisionByZero);
  const Extended quotient = a / b;
  // inf/inf is an invalid operation; a finite quotient beyond the extended
  // range is an overflow. Both are code 6.
  if (IsNaN(quotient) && !IsNaN(a) && !IsNaN(b)) Raise(ErrorCode::kOverflow);
  if (IsInfinite(quotient) && !IsInfinite(a) && !IsNaN(a)) Raise(ErrorCode::kOverflow);
  return quotient;
}

namespace {

// |x|^y for |x| > 0 by t = y * log2|x|: 2^t = (2^(f/2))^2 * 2^n with n the
// whole part and f the fraction of |t|. Halving f keeps 2^(f/2) below
// sqrt(2), where exp2 is most accurate; a negative t takes the reciprocal.
Extended PowerOfMagnitude(Extended magnitude, Extended y) {
  const Extended t = y * Log2(magnitude);
  if (IsNaN(t)) Raise(ErrorCode::kOverflow);
  const Extended abs_t = Magnitude(t);
  if (abs_t >= 16384) {
    if (t > 0) Raise(ErrorCode::kOverflow);
    return 0;
  }
  const Extended n = FloorNumber(abs_t);
  const Extended f = abs_t - n;
  const Extended half_power = Exp2OfHalfUnit(f / 2);
  const Extended r = ScaleByPowerOfTwo(half_power * half_power, static_cast<int>(n));
  if (IsInfinite(r)) {
    // (2^(f/2))^2 may round up to 2 just below the top of the range.
    if (t > 0) Raise(ErrorCode::kOverflow);
    return 0;
  }
  return t >= 0 ? r : 1 / r;
}

}  // namespace

Extended RaisePower(Extended x, Extended y) {
  if (IsNaN(x) || IsNaN(y)) Raise(ErrorCode::kOverflow);
  if (x == 0) {
    if (y == 0) return 1;
    if (y > 0) return 0;
    Raise(ErrorCode::kIllegalFunctionCall);
  }
  if (x < 0) {
    if (y == 0) return 1;
    // Whole exponents below 2^64 are exact in the 64-bit significand.
    constexpr Extended kTwoTo64 = 0x1p64;
    const Extended abs_y = Magnitude(y);
    if (abs_y < 1 || !(abs_y < kTwoTo64) || TruncateNumber(y) != y) {
      Raise(ErrorCode::kIllegalFunctionCall);
    }
    // Half a whole number below 2^64 is exact; it is whole when y is even.
    const bool odd = TruncateNumber(abs_y / 2) * 2 != abs_y;
    const Extended power = PowerOfMagnitude(-x, y);
    return odd ? -power : power;
  }
  return PowerOfMagnitude(x, y);
}
