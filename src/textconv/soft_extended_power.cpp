// The two steps of RaisePower in the software type, log2 x and 2^v, by the
// x87 unit's own sequence (FYL2X; F2XM1, then 1 added), each step worked out
// in 128-bit fixed point to within about 2^-110 of its value and rounded
// once: so they round as the unit does wherever it is correct to half a unit.
#include <bit>
#include <cassert>
#include <cstdint>

#include "textconv/soft_extended.h"

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

constexpr u128 Wide(std::uint64_t high, std::uint64_t low) { return (u128{high} << 64) | low; }

// floor(a * b / 2^shift) for 64 <= shift <= 192 where it fits 128 bits; the
// product is exact (four 64 x 64 products), so only the floor is lost.
u128 MulShift(u128 a, u128 b, int shift) {
  const u128 a0 = static_cast<std::uint64_t>(a), a1 = a >> 64;
  const u128 b0 = static_cast<std::uint64_t>(b), b1 = b >> 64;
  const u128 low = a0 * b0;
  const u128 middle1 = a1 * b0;
  const u128 middle2 = a0 * b1;
  const u128 high = a1 * b1;
  // 256-bit sum: p = high * 2^128 + (middle1 + middle2) * 2^64 + low.
  const u128 middle = middle1 + middle2;
  const u128 middle_carry = middle < middle1 ? 1 : 0;
  const u128 low_sum = low + (middle << 64);
  const u128 low_carry = low_sum < low ? 1 : 0;
  const u128 top = high + (middle >> 64) + (middle_carry << 64) + low_carry;
  if (shift >= 128) return top >> (shift - 128);
  return (top << (128 - shift)) | (low_sum >> shift);
}

// Signed fixed point: a * b / 2^shift, toward zero.
i128 MulShiftSigned(i128 a, i128 b, int shift) {
  const bool negative = (a < 0) != (b < 0);
  const u128 magnitude = MulShift(a < 0 ? -static_cast<u128>(a) : static_cast<u128>(a),
                                  b < 0 ? -static_cast<u128>(b) : static_cast<u128>(b), shift);
  return negative ? -static_cast<i128>(magnitude) : static_cast<i128>(magnitude);
}

// Fixed-point formats: Q125 (signed, |x| < 4) for the logarithm's series,
// Q127 (unsigned, 0 <= x < 2) for the power's.
constexpr int kLogPoint = 125;
constexpr int kPowerPoint = 127;
constexpr int kSumPoint = 112;  // the logarithm's sum: 15 integer bits, up to 16446

// Constants to 2^-126 and beyond, from exact decimal arithmetic (Python 3):
//   from decimal import Decimal as D, getcontext; getcontext().prec = 80
//   q = lambda x, bits: int((x * D(2) ** bits).to_integral_value())
//   log2e = q(1 / D(2).ln(), 125); ln2 = q(D(2).ln(), 127)
//   steps = [q(-(D(round(D(2 ** 22) / j)) / 2 ** 16).ln() / D(2).ln(), 125) for j in range(48, 97)]
//   powers = [q((D(j) / 64 * D(2).ln()).exp() - 1, 127) for j in range(32)]
constexpr i128 kLog2OfE = static_cast<i128>(Wide(0x2e2a8eca5705fc2e, 0xefa1ffb41a474fa2));
constexpr u128 kLn2 = Wide(0x58b90bfbe8e7bcd5, 0xe4f1d9cc01f97b58);

// log2 by steps of 1/64: m in [0.75, 1.5) is multiplied by r, about 64/j
// for j = round(64 m) and short enough (17 bits) that m * r is exact, so
// that log2 m = log2(m r) - log2 r with m r within 0.0106 of 1.
struct LogStep {
  std::uint32_t r;  // r * 2^16 = round(2^22 / j)
  i128 minus_log2_r;  // Q125
};
constexpr i128 Neg(u128 v) { return -static_cast<i128>(v); }
constexpr i128 Pos(u128 v) { return static_cast<i128>(v); }
constexpr int kFirstStep = 48;
constexpr LogStep kLogSteps[] = {
    {87381, Neg(Wide(0x0d47f12e1b614496, 0xac1b6edabe45c3be))},  // j = 48
    {85598, Neg(Wide(0x0c544a940b628129, 0x0d5a5c4580e73c30))},
    {83886, Neg(Wide(0x0b6584d189e0ba48, 0xfbad3c9c0676d53e))},
    {82241, Neg(Wide(0x0a7b7478c16de1ac, 0x1a5511a2c7e439df))},
    {80660, Neg(Wide(0x09960afc5ab875bb, 0x8b807648c791c333))},
    {79138, Neg(Wide(0x08b4e76057b804e2, 0xd8cd309cde5be0b2))},
    {77672, Neg(Wide(0x07d7ea9f9c6ba2ae, 0xc418aa583ca2d849))},
    {76260, Neg(Wide(0x06ff170756f97849, 0x00e42b5382a4280d))},
    {74898, Neg(Wide(0x062a1a780acb6224, 0x3ac3b0a77c9a846f))},  // j = 56
    {73584, Neg(Wide(0x0558eb7fdac7420d, 0xc1e508b0dd09f641))},
    {72316, Neg(Wide(0x048b7cc09d1a091c, 0x784a0ba7a4723f28))},
    {71090, Neg(Wide(0x03c167b11b8eb317, 0xc175013e099097de))},
    {69905, Neg(Wide(0x02fabdb030f3aed4, 0x2c41d5da6c7d4d2a))},
    {68759, Neg(Wide(0x023762b96cbeb393, 0xb21787878a59c15b))},
    {67650, Neg(Wide(0x01773669f491d29d, 0x23356bab34adce00))},
    {66576, Neg(Wide(0x00ba13e98bd5c03c, 0x52c0ec24faf798fb))},
    {65536, 0},  // j = 64: r = 1
    {64528, Pos(Wide(0x00b731298bd54fc3, 0x99158536df462a74))},
    {63550, Pos(Wide(0x016bb01a01f3932b, 0xce873b6e17556007))},
    {62602, Pos(Wide(0x021d5170067785e5, 0xe50bc6f96feef88f))},
    {61681, Pos(Wide(0x02cc7bfcb04cd2a5, 0xa8bac0f8f3066976))},
    {60787, Pos(Wide(0x03790900bff211fd, 0x08750a121e89fbbb))},
    {59919, Pos(Wide(0x04230361f06b878b, 0x6c134459bf6d8980))},
    {59075, Pos(Wide(0x04caab52a9cd5bee, 0x8592dd790486f8bd))},
    {58254, Pos(Wide(0x0570121924198c5d, 0x47e5f366828bb1fd))},  // j = 72
    {57456, Pos(Wide(0x0613167eb0e4d734, 0xd46c529dd9d31c4c))},
    {56680, Pos(Wide(0x06b3cc00caf9e373, 0x3debf916594b5fd7))},
    {55924, Pos(Wide(0x07527e75b59a16aa, 0xf85425a53a5aa07c))},
    {55188, Pos(Wide(0x07ef1138e5bdecfe, 0x4a19950de2249405))},
    {54471, Pos(Wide(0x08899e9e0bc9c4da, 0xf3b596fa57afd3e5))},
    {53773, Pos(Wide(0x09220b0c2de37f67, 0x51c58157af6094a5))},
    {53092, Pos(Wide(0x09b8ac5f4a0685b4, 0x50b8fd37bbab4eb0))},
    {52429, Pos(Wide(0x0a4d309b444c83f6, 0x6a3a41a5fa15c050))},  // j = 80
    {51782, Pos(Wide(0x0adff1b3c1465d57, 0x0f7a9f56b2d64592))},
    {51150, Pos(Wide(0x0b7113c9778a29e4, 0x81cfd207275b3197))},
    {50534, Pos(Wide(0x0c0045b594b8b02d, 0xc46656cbb311350c))},
    {49932, Pos(Wide(0x0c8de8cf34af6ecf, 0xb93db199c436f14b))},
    {49345, Pos(Wide(0x0d19abdf4b51fdb5, 0x6f3699276a16e829))},
    {48771, Pos(Wide(0x0da3f48a47d0c2eb, 0x94d9dc9dab26a8d1))},
    {48210, Pos(Wide(0x0e2cb05d370ced2f, 0x65b2e07fa4b31d3e))},
    {47663, Pos(Wide(0x0eb38d15893add3d, 0x1c8f96e81d993839))},  // j = 88
    {47127, Pos(Wide(0x0f3936099de703b6, 0xbaeb5eafb3e43e58))},
    {46603, Pos(Wide(0x0fbd5b3b07e2a957, 0x32d8fb0a539593bb))},
    {46091, Pos(Wide(0x103feb22e5e566b9, 0x14add9c5a5bf52e1))},
    {45590, Pos(Wide(0x10c11650cf0585d4, 0xbac454a949811116))},
    {45100, Pos(Wide(0x1140ccdd4ae8fe56, 0xd0cbf6960c23a7ba))},
    {44620, Pos(Wide(0x11bf426e8e9aed5f, 0xed80abeab4aa0fdd))},
    {44151, Pos(Wide(0x123c2440ed274fd9, 0x7065b36960fc40f0))},
    {43691, Pos(Wide(0x12b7ec31fddaf55d, 0xd0e590472addf9c0))},  // j = 96
};

// 2^(j/64) - 1 for j = 0..31, Q127: 2^v = 2^(j/64) * 2^s with s < 1/64.
constexpr u128 kPowerSteps[] = {
    0,
    Wide(0x0164d1f3bc030773, 0x7be56527bd14def5),
    Wide(0x02cd8698ac2ba1d7, 0x3e2a475b46520bff),
    Wide(0x043a28c3acde4046, 0x1af92eca13fd1582),
    Wide(0x05aac367cc487b14, 0xc5c95b8c2154c1b2),
    Wide(0x071f61969e8d1010, 0x3a1727c57b52a956),
    Wide(0x08980e8092da8527, 0x5df8d76c98c67563),
    Wide(0x0a14d575496efd9a, 0x080ca1d92c3680c2),
    Wide(0x0b95c1e3ea8bd6e6, 0xfbe4628758a53c90),  // j = 8
    Wide(0x0d1adf5b7e5ba9e5, 0xb4c7b4968e41ad36),
    Wide(0x0ea4398b45cd53c0, 0x2dc0144c8783d4c6),
    Wide(0x1031dc431466b1dc, 0x775814a8494e87e2),
    Wide(0x11c3d373ab11c336, 0x0fd6d8e0ae5ac9d8),
    Wide(0x135a2b2f13e6e92b, 0xd339940e9d924ee7),
    Wide(0x14f4efa8fef70961, 0x2e8afad12551de54),
    Wide(0x16942d3720185a00, 0x48ea9b683a9c22c5),
    Wide(0x1837f0518db8a96f, 0x46ad23182e42f6f6),  // j = 16
    Wide(0x19e0459320b7fa64, 0xe43086cb34b5fcaf),
    Wide(0x1b8d39b9d54e5538, 0xa2a817a2a3cc3f1f),
    Wide(0x1d3ed9a72cffb750, 0xde494cf050e99b0b),
    Wide(0x1ef5326091a111ad, 0xa0911f09ebb9fdd1),
    Wide(0x20b0510fb9714fc2, 0x192dc79edb0fd9a9),
    Wide(0x227043030c496818, 0x9b7a04ef80cfdea8),
    Wide(0x243515ae09e6809e, 0x0d1db4831781e1ef),
    Wide(0x25fed6a9b15138ea, 0x1cbd7f621710701b),  // j = 24
    Wide(0x27cd93b4e9653569, 0x9ec5b4d5039f72af),
    Wide(0x29a15ab4ea7c0ef8, 0x541e24ec3531fa73),
    Wide(0x2b7a39b5a93ed337, 0x658023b2759e0079),
    Wide(0x2d583eea42a14ac6, 0x4980a8c8f59a2ec4),
    Wide(0x2f3b78ad690a4374, 0xdf26101ccbb35033),
    Wide(0x3123f581d2ac258f, 0x87d037e96d215d8e),
    Wide(0x3311c412a9112489, 0x3ecf14dc798a519c),
};

// ln(1 + u) / u = sum of (-u)^n / (n + 1): |u| < 0.0107 < 2^-6.5, so
// twenty terms leave less than 2^-130.
constexpr int kLogTerms = 20;
// e^w - 1 over w = sum of w^n / (n + 1)!: w < ln 2 / 64 < 2^-6.5, so
// fifteen terms leave less than 2^-140.
constexpr int kPowerTerms = 15;

struct Reciprocals {
  i128 of[kLogTerms + 1];
};
// 1/(n + 1) in Q125, each floored: 2^-125 at most off.
constexpr Reciprocals kReciprocals = [] {
  Reciprocals table{};
  for (int n = 0; n <= kLogTerms; ++n) {
    table.of[n] = static_cast<i128>((u128{1} << kLogPoint) / static_cast<u128>(n + 1));
  }
  return table;
}();

struct InverseFactorials {
  u128 of[kPowerTerms + 1];
};
// 1/(n + 1)! in Q127, floored.
constexpr InverseFactorials kInverseFactorials = [] {
  InverseFactorials table{};
  u128 factorial = 1;
  for (int n = 0; n <= kPowerTerms; ++n) {
    factorial *= static_cast<u128>(n + 1);
    table.of[n] = (u128{1} << kPowerPoint) / factorial;
  }
  return table;
}();

// log2(1 + u) / u for |u| < 0.0107, u in Q125: log2 e times the series.
i128 Log2OnePlusOver(i128 u) {
  i128 sum = kReciprocals.of[kLogTerms - 1];
  for (int n = kLogTerms - 2; n >= 0; --n) sum = kReciprocals.of[n] - MulShiftSigned(u, sum, kLogPoint);
  return MulShiftSigned(sum, kLog2OfE, kLogPoint);
}

// (2^s - 1) / s for 0 <= s < 1/64, s in Q127: ln 2 times the series at s ln 2.
u128 Exp2MinusOneOver(u128 s) {
  const u128 w = MulShift(s, kLn2, kPowerPoint);
  u128 sum = kInverseFactorials.of[kPowerTerms - 1];
  for (int n = kPowerTerms - 2; n >= 0; --n) {
    sum = kInverseFactorials.of[n] + MulShift(w, sum, kPowerPoint);
  }
  return MulShift(sum, kLn2, kPowerPoint);
}

constexpr SoftExtended kIndefinite = SoftExtended::FromBits(0xffff, 0xc000000000000000);

}  // namespace

SoftExtended SoftExtended::Log2() const {
  if (IsNaN()) return FromBits(sign_exponent_, significand_ | (kIntegerBit >> 1));
  if (IsZero()) return FromBits(kSignBit | kExponentMask, kIntegerBit);  // -infinity
  if (IsNegative()) return kIndefinite;
  if (IsInfinite()) return *this;

  // x = m * 2^k with m in [0.75, 1.5), m as a Q64 fixed-point number.
  const int shift = std::countl_zero(significand_);
  const std::uint64_t normalized = significand_ << shift;
  const int field = sign_exponent_ & kExponentMask;
  int k = (field == 0 ? 1 : field) - kExponentBias - shift;
  u128 m = u128{normalized} << 1;  // m in [1, 2)
  if (normalized >= 0xc000000000000000) {
    m = normalized;  // m / 2 in [0.75, 1)
    ++k;
  }
  const int j = static_cast<int>((m + (u128{1} << 57)) >> 58);  // round(64 m), 48..96
  const LogStep& step = kLogSteps[j - kFirstStep];
  // u = m r - 1 exactly: Q64 times a 16-bit fraction is Q80 (82 bits).
  const i128 u80 = static_cast<i128>(m * step.r) - (static_cast<i128>(1) << 80);
  const i128 u = u80 * (static_cast<i128>(1) << (kLogPoint - 80));
  const i128 ratio = Log2OnePlusOver(u);  // log2(1 + u) / u, about 1.44

  if (k == 0 && j == 64) {
    // Near 1 the result is u times the ratio, as small as 2^-64: from the
    // exact u, with the product's every bit, so the relative error stays
    // that of the ratio.
    const bool negative = u80 < 0;
    const u128 magnitude = negative ? -static_cast<u128>(u80) : static_cast<u128>(u80);
    // |u| < 2^-7 and the ratio < 2: the product of 69 to 127 bits.
    const u128 product = MulShift(magnitude, static_cast<u128>(ratio), 72);
    return Rounded(negative, 72 - 80 - kLogPoint, product, true);
  }
  // Elsewhere |result| >= 0.0112: k + (-log2 r) + log2(1 + u) in Q112.
  const i128 log_one_plus = MulShiftSigned(u, ratio, kLogPoint);
  const i128 sum = static_cast<i128>(k) * (static_cast<i128>(1) << kSumPoint) +
                   (step.minus_log2_r + log_one_plus) / (static_cast<i128>(1) << (kLogPoint - kSumPoint));
  const bool negative = sum < 0;
  return Rounded(negative, -kSumPoint, negative ? -static_cast<u128>(sum) : static_cast<u128>(sum),
                 true);
}

SoftExtended SoftExtended::Exp2OfHalfUnit() const {
  assert(!IsNegative() || IsZero());
  assert(*this < SoftExtended(0.5));
  const int field = sign_exponent_ & kExponentMask;
  // Below 2^-65 the x87 sequence adds v to 1 directly.
  if (field < kExponentBias - 65) return SoftExtended(1) + *this;

  // v exactly in Q128: its lowest bit is 2^-128 or above.
  const int lowest = field - kExponentBias - 63;
  const u128 v = u128{significand_} << (128 + lowest);
  const int j = static_cast<int>(v >> 122);  // floor(64 v), 0..31
  const u128 s = (v - (u128{static_cast<unsigned>(j)} << 122)) >> 1;  // Q127, < 1/64
  const u128 ratio = Exp2MinusOneOver(s);  // (2^s - 1) / s, about 0.69
  SoftExtended minus_one;
  if (j == 0) {
    // 2^v - 1 = v times the ratio, from v's own 64 bits.
    const u128 product = MulShift(u128{significand_}, ratio, 64);
    minus_one = Rounded(false, lowest - kPowerPoint + 64, product, true);
  } else {
    // 2^(j/64) 2^s - 1 = t + (1 + t)(2^s - 1), t = 2^(j/64) - 1 >= 0.0109.
    const u128 t = kPowerSteps[j];
    const u128 e = MulShift(s, ratio, kPowerPoint);
    minus_one = Rounded(false, -kPowerPoint, t + e + MulShift(t, e, kPowerPoint), true);
  }
  // F2XM1's result, then 1 added: the second rounding is the unit's too.
  return SoftExtended(1) + minus_one;
}
