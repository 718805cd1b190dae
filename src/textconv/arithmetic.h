// The arithmetic environment: extended evaluation (extended.h; FloorNumber
// and TruncateNumber are there), rounding stores to single and double,
// integer rounding and the power operation. Failures are raised as
// ErrorCodes, never trapped in hardware.
#pragma once

#include <cstdint>

// Every expression is evaluated in Extended and rounded once when stored.
#include "textconv/extended.h"

// Nearest whole number, ties to even (2.5 -> 2, 3.5 -> 4), as a signed
// integer of `width` bits (16 or 32). Raises 6 outside the range.
std::int32_t RoundToInteger(Extended x, int width);

// Narrowing stores, nearest with ties to even; subnormals and zero silently.
// Raise 6 when the rounded magnitude exceeds the target's largest finite
// value (or the value is NaN: an invalid operation).
double StoreDouble(Extended x);
float StoreSingle(Extended x);

// a / b in extended precision; raises 11 when b is zero, 6 when the
// quotient overflows the extended range or is invalid (inf / inf).
Extended Divide(Extended a, Extended b);

// x to the power y in extended precision by t = y * log2|x| and
// (2^(f/2))^2 * 2^n. 0^1.5 -> 0; (-2)^3 -> -8; raises 5 for 0 to a negative
// power or a negative base with a non-whole exponent; 6 on overflow.
Extended RaisePower(Extended x, Extended y);
