// The arithmetic environment: narrowing stores, integer rounding and the
// power operation, with every failure checked explicitly. Hardware traps
// stay masked (they would turn into signals, not ErrorCodes).
#include "textconv/arithmetic.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "textconv/error_code.h"

Extended FloorNumber(Extended x) { return std::floor(x); }

Extended TruncateNumber(Extended x) { return std::trunc(x); }

std::int32_t RoundToInteger(Extended x, int width) {
  assert(width == 16 || width == 32);
  const Extended limit = width == 16 ? 32768.0L : 2147483648.0L;
  // Beyond limit + 1/2 everything rounds out of range, and so does NaN (both
  // comparisons fail); -32768.5 still rounds to even -32768. Inside, x -
  // floor(x) is exact, so the tie test is exact and needs no rounding mode.
  if (!(x >= -limit - 0.5L && x <= limit + 0.5L)) Raise(ErrorCode::kOverflow);
  Extended whole = std::floor(x);
  const Extended fraction = x - whole;
  if (fraction > 0.5L ||
      (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L)) {
    whole += 1.0L;
  }
  if (whole < -limit || whole > limit - 1.0L) Raise(ErrorCode::kOverflow);
  return static_cast<std::int32_t>(whole);
}

double StoreDouble(Extended x) {
  if (std::isnan(x)) Raise(ErrorCode::kOverflow);
  // One rounding, extended to double, nearest with ties to even.
  const double stored = static_cast<double>(x);
  if (std::isinf(stored)) Raise(ErrorCode::kOverflow);
  return stored;
}

float StoreSingle(Extended x) {
  if (std::isnan(x)) Raise(ErrorCode::kOverflow);
  // Straight from extended to single: going through double would round twice.
  const float stored = static_cast<float>(x);
  if (std::isinf(stored)) Raise(ErrorCode::kOverflow);
  return stored;
}

Extended Divide(Extended a, Extended b) {
  if (b == 0.0L) Raise(ErrorCode::kDivisionByZero);
  const Extended quotient = a / b;
  // inf/inf is an invalid operation; a finite quotient beyond the extended
  // range is an overflow. Both are code 6.
  if (std::isnan(quotient) && !std::isnan(a) && !std::isnan(b)) {
    Raise(ErrorCode::kOverflow);
  }
  if (std::isinf(quotient) && std::isfinite(a)) Raise(ErrorCode::kOverflow);
  return quotient;
}

namespace {

// |x|^y for |x| > 0 by t = y * log2|x|: 2^t = (2^(f/2))^2 * 2^n with n the
// whole part and f the fraction of |t|. Halving f keeps 2^(f/2) below
// sqrt(2), where exp2 is most accurate; a negative t takes the reciprocal.
Extended PowerOfMagnitude(Extended magnitude, Extended y) {
  const Extended t = y * std::log2(magnitude);
  if (std::isnan(t)) Raise(ErrorCode::kOverflow);
  const Extended abs_t = std::fabs(t);
  if (abs_t >= 16384.0L) {
    if (t > 0.0L) Raise(ErrorCode::kOverflow);
    return 0.0L;
  }
  const Extended n = std::floor(abs_t);
  const Extended f = abs_t - n;
  const Extended half_power = std::exp2(f / 2.0L);
  const Extended r =
      std::ldexp(half_power * half_power, static_cast<int>(n));
  if (std::isinf(r)) {
    // (2^(f/2))^2 may round up to 2 just below the top of the range.
    if (t > 0.0L) Raise(ErrorCode::kOverflow);
    return 0.0L;
  }
  return t >= 0.0L ? r : 1.0L / r;
}

}  // namespace

Extended RaisePower(Extended x, Extended y) {
  if (std::isnan(x) || std::isnan(y)) Raise(ErrorCode::kOverflow);
  if (x == 0.0L) {
    if (y == 0.0L) return 1.0L;
    if (y > 0.0L) return 0.0L;
    Raise(ErrorCode::kIllegalFunctionCall);
  }
  if (x < 0.0L) {
    if (y == 0.0L) return 1.0L;
    // 2^64 as an extended literal: whole exponents up to it are exact.
    constexpr Extended kTwoTo64 = 0x1p64L;
    const Extended abs_y = std::fabs(y);
    if (abs_y < 1.0L || !(abs_y < kTwoTo64) || std::trunc(y) != y) {
      Raise(ErrorCode::kIllegalFunctionCall);
    }
    const bool odd = std::fmod(abs_y, 2.0L) != 0.0L;
    const Extended power = PowerOfMagnitude(-x, y);
    return odd ? -power : power;
  }
  return PowerOfMagnitude(x, y);
}
