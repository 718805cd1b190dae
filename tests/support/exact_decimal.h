// The exact decimal expansion of a binary value, by big-integer arithmetic:
// the oracle that the digit strings and the power-of-ten table are checked
// against (independent of the x87 arithmetic they use).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// |value| = 0.digits x 10^exponent: every digit, no trailing zeros (the
// single digit "1" with exponent k + 1 is 10^k).
struct ExactDecimal {
  std::string digits;
  int exponent;
};

// mantissa x 2^binary_exponent for a nonzero mantissa. Big integer in base
// 10^9: mantissa x 2^e for e >= 0, mantissa x 5^-e (and the point moved by
// e) otherwise.
inline ExactDecimal ExactExpansion(unsigned __int128 mantissa, int binary_exponent) {
  std::vector<std::uint64_t> limbs;  // little end first, each < 10^9
  constexpr std::uint64_t kBase = 1'000'000'000;
  while (mantissa != 0) {
    limbs.push_back(static_cast<std::uint64_t>(mantissa % kBase));
    mantissa /= kBase;
  }
  auto multiply = [&](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      const std::uint64_t product = limb * factor + carry;
      limb = product % kBase;
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs.push_back(carry % kBase);
      carry /= kBase;
    }
  };
  int remaining = binary_exponent >= 0 ? binary_exponent : -binary_exponent;
  const std::uint64_t big_step = binary_exponent >= 0 ? (1u << 29) : 1220703125;  // 2^29, 5^13
  const int step_size = binary_exponent >= 0 ? 29 : 13;
  const std::uint64_t unit = binary_exponent >= 0 ? 2 : 5;
  for (; remaining >= step_size; remaining -= step_size) multiply(big_step);
  for (; remaining > 0; --remaining) multiply(unit);
  std::string text = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    char part[10];
    std::snprintf(part, sizeof part, "%09llu", static_cast<unsigned long long>(limbs[i]));
    text += part;
  }
  const int length = static_cast<int>(text.size());
  const int decimal_exponent = binary_exponent >= 0 ? length : length + binary_exponent;
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  return {text, decimal_exponent};
}

// A finite nonzero double, exactly.
inline ExactDecimal ExactExpansion(double value) {
  int binary_exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &binary_exponent);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return ExactExpansion(mantissa, binary_exponent - 53);
}

// -1, 0 or +1 as a is below, equal to or above b (both positive).
inline int CompareExact(const ExactDecimal& a, const ExactDecimal& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  // Same exponent, no trailing zeros: digit order is value order.
  const int order = a.digits.compare(b.digits);
  return (order > 0) - (order < 0);
}
