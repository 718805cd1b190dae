// Extended values as long double, for printing them ("%La") and for test
// oracles. Exact on every machine the build supports: the x87 long double
// is the type itself; where the software type is used, long double is the
// x87 format (x86-64) or binary128 (aarch64), and both hold every extended
// value.
#pragma once

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include "textconv/extended.h"

#if VANTREL_SOFT_EXTENDED

inline long double AsLongDouble(Extended x) {
  static_assert(std::numeric_limits<long double>::digits >= 64 &&
                std::numeric_limits<long double>::max_exponent >= 16384);
  const long double sign = x.IsNegative() ? -1.0L : 1.0L;
  if (x.IsNaN()) return std::numeric_limits<long double>::quiet_NaN();
  if (x.IsInfinite()) return sign * std::numeric_limits<long double>::infinity();
  const int field = x.SignExponent() & Extended::kExponentMask;
  const int exponent = (field == 0 ? 1 : field) - Extended::kExponentBias - 63;
  return sign * std::ldexp(static_cast<long double>(x.Significand()), exponent);
}

// How GoogleTest shows a software extended value in a failure.
inline void PrintTo(const SoftExtended& x, std::ostream* out) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", AsLongDouble(x));
  *out << text;
}

#else

inline long double AsLongDouble(Extended x) { return x; }

#endif
