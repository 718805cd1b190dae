// The extended type every expression is evaluated in, and the few
// operations beyond + - * / and comparison that the arithmetic uses. CMake
// chooses the implementation: the x87 long double (x86-64, the default
// there) or the software type of soft_extended.h (everywhere else, and on
// request). Both round every operation once to 64 bits, nearest with ties
// to even, and agree bit for bit; only log2 and 2^v may differ, within a
// small fraction of a unit in the last place.
#pragma once

#include <cstdint>
#include <limits>

#if VANTREL_SOFT_EXTENDED

#include "textconv/soft_extended.h"

using Extended = SoftExtended;

// What `vantrel --version` names.
inline constexpr const char kArithmeticName[] = "software extended";

inline bool IsNaN(Extended x) { return x.IsNaN(); }
inline bool IsInfinite(Extended x) { return x.IsInfinite(); }
inline Extended Magnitude(Extended x) { return x.IsNegative() ? -x : x; }
inline Extended FloorNumber(Extended x) { return x.Floor(); }
inline Extended TruncateNumber(Extended x) { return x.Truncate(); }
inline std::int64_t NearestInt64(Extended x) { return x.NearestInt64(); }
inline Extended ScaleByPowerOfTwo(Extended x, int n) { return x.ScaleByPowerOfTwo(n); }
inline Extended Log2(Extended x) { return x.Log2(); }
inline Extended Exp2OfHalfUnit(Extended v) { return v.Exp2OfHalfUnit(); }

#else

#include <cmath>

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "long double is not the x87 extended format here: configure with "
              "-DVANTREL_SOFT_EXTENDED=ON");

inline constexpr const char kArithmeticName[] = "x87 extended";

inline bool IsNaN(Extended x) { return std::isnan(x); }
inline bool IsInfinite(Extended x) { return std::isinf(x); }
inline Extended Magnitude(Extended x) { return std::fabs(x); }
inline Extended FloorNumber(Extended x) { return std::floor(x); }
inline Extended TruncateNumber(Extended x) { return std::trunc(x); }
// One FISTP in the run's rounding mode, which is to nearest throughout
// (nearbyint would save and restore the floating-point environment).
inline std::int64_t NearestInt64(Extended x) { return std::llrint(x); }
inline Extended ScaleByPowerOfTwo(Extended x, int n) { return std::ldexp(x, n); }
inline Extended Log2(Extended x) { return std::log2(x); }
inline Extended Exp2OfHalfUnit(Extended v) { return std::exp2(v); }

#endif

// The contracts, the same for both:
//  - FloorNumber / TruncateNumber: toward minus infinity / toward zero,
//    extended in and out: 2.7 -> 2, -1.5 -> -2 (floor) / -1 (truncate),
//    the sign of a zero kept (-0.5 truncates to -0).
//  - NearestInt64: the nearest whole number, ties to even (2.5 -> 2), for
//    |x| < 2^63.
//  - ScaleByPowerOfTwo: x * 2^n, rounded only where the result is subnormal.
//  - Log2: log2 x for x > 0 (infinity for infinity); Exp2OfHalfUnit: 2^v for
//    0 <= v < 1/2, by the x87 unit's F2XM1 and then 1 added.
