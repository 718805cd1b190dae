// Powers of ten from 10^-330 to 10^330 as the nearest extended values: the
// scaling constants of ParseNumber and of the DigitString. The table and
// how it was made are in powers_of_ten.cpp.
#pragma once

#include "textconv/arithmetic.h"

// Every power the scaling of a double can ask for: the decimal exponent of
// a nonzero double lies in -323..309, and ParseNumber scales by at most
// 10^320 at a time.
constexpr int kMinPowerOfTen = -330;
constexpr int kMaxPowerOfTen = 330;

extern const Extended kPowerOfTenTable[kMaxPowerOfTen - kMinPowerOfTen + 1];

// The extended value nearest to 10^k, for kMinPowerOfTen <= k <= kMaxPowerOfTen:
// PowerOfTen(1) -> 10 exactly; PowerOfTen(-1) -> 0x1.999999999999999ap-4.
inline Extended PowerOfTen(int k) { return kPowerOfTenTable[k - kMinPowerOfTen]; }
