// The software extended type's operations: exact integer arithmetic on the
// significands, then one rounding (Pack) to 64 bits, nearest with ties to
// even, with the x87 unit's masked responses: gradual underflow, infinity
// on overflow, and its default NaN for an invalid operation.
#include "textconv/soft_extended.h"

#include <bit>
#include <cassert>
#include <utility>

namespace {

using u128 = unsigned __int128;

constexpr int kBias = SoftExtended::kExponentBias;
// value = significand * 2^(field - kLowestBit) for a normal number; a
// subnormal's field 0 counts as 1.
constexpr int kLowestBit = kBias + 63;
constexpr std::uint16_t kSignBit = SoftExtended::kSignBit;
constexpr std::uint16_t kMaxField = SoftExtended::kExponentMask;
constexpr std::uint64_t kIntegerBit = SoftExtended::kIntegerBit;

// The x87 unit's answer to an invalid operation (inf - inf, 0 * inf, 0 / 0,
// inf / inf): the negative quiet NaN it calls the real indefinite.
constexpr SoftExtended kIndefinite = SoftExtended::FromBits(kSignBit | kMaxField, 0xc000000000000000);

struct Parts {
  bool negative;
  int exponent;  // of the significand's lowest bit
  std::uint64_t significand;
};

Parts Unpack(SoftExtended x) {
  const int field = x.SignExponent() & kMaxField;
  return {x.IsNegative(), (field == 0 ? 1 : field) - kLowestBit, x.Significand()};
}

int BitLength(u128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

SoftExtended Signed(bool negative, std::uint16_t field, std::uint64_t significand) {
  return SoftExtended::FromBits(static_cast<std::uint16_t>((negative ? kSignBit : 0) | field),
                                significand);
}

SoftExtended Infinity(bool negative) { return Signed(negative, kMaxField, kIntegerBit); }
SoftExtended Zero(bool negative) { return Signed(negative, 0, 0); }

// Drops the lowest `shift` bits of v (1 <= shift), rounding to nearest with
// ties to even; `sticky` says that nonzero bits lie below v's lowest bit.
u128 RoundOff(u128 v, int shift, bool sticky) {
  if (shift > 128) return 0;  // below half of the unit: v < 2^128 <= 2^(shift - 1)
  const u128 kept = shift == 128 ? 0 : v >> shift;
  const u128 rest = shift == 128 ? v : v & ((u128{1} << shift) - 1);
  const u128 half = u128{1} << (shift - 1);
  const bool up = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  return kept + (up ? 1 : 0);
}

}  // namespace

SoftExtended SoftExtended::Rounded(bool negative, int exponent, u128 v, bool sticky) {
  if (v == 0) return Zero(negative);
  const int length = BitLength(v);
  int field = exponent + length - 1 + kBias;
  int shift = length - 64;
  if (field < 1) {
    // Gradual underflow: the lowest bit stays at the subnormals' 2^-16445.
    shift += 1 - field;
    field = 0;
  }
  u128 kept;
  if (shift <= 0) {
    assert(!sticky || shift > 0);
    kept = v << -shift;
  } else {
    kept = RoundOff(v, shift, sticky);
  }
  if (field == 0) {
    // A subnormal rounded up to 2^63 is the smallest normal number.
    if (kept >> 63 != 0) field = 1;
  } else if (kept >> 64 != 0) {
    kept >>= 1;
    ++field;
  }
  if (field >= kMaxField) return Infinity(negative);
  return Signed(negative, static_cast<std::uint16_t>(field), static_cast<std::uint64_t>(kept));
}

namespace {

SoftExtended Pack(bool negative, int exponent, u128 v, bool sticky) {
  return SoftExtended::Rounded(negative, exponent, v, sticky);
}

// Quiet NaNs propagate, the one with the larger significand when both are
// NaN, as the x87 unit chooses; a signaling one is made quiet.
SoftExtended PropagateNaN(SoftExtended a, SoftExtended b) {
  SoftExtended pick = a;
  if (!a.IsNaN() || (b.IsNaN() && b.Significand() > a.Significand())) pick = b;
  return SoftExtended::FromBits(pick.SignExponent(), pick.Significand() | (kIntegerBit >> 1));
}

SoftExtended Sum(SoftExtended a, SoftExtended b) {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  if (a.IsInfinite()) {
    return b.IsInfinite() && b.IsNegative() != a.IsNegative() ? kIndefinite : a;
  }
  if (b.IsInfinite()) return b;
  if (a.IsZero()) {
    // -0 + -0 is -0; any other sum of zeros +0 when rounding to nearest.
    return b.IsZero() ? Zero(a.IsNegative() && b.IsNegative()) : b;
  }
  if (b.IsZero()) return a;

  Parts p = Unpack(a);
  Parts q = Unpack(b);
  if (p.exponent < q.exponent || (p.exponent == q.exponent && p.significand < q.significand)) {
    std::swap(p, q);
  }
  // The larger operand at bits 63-126, the smaller aligned below it; what
  // falls off the window's end is jammed into bit 0, far below the rounding
  // position, where it only decides a tie.
  const int distance = p.exponent - q.exponent;
  const u128 wide_p = u128{p.significand} << 63;
  u128 wide_q;
  if (distance <= 63) {
    wide_q = u128{q.significand} << (63 - distance);
  } else {
    const int shift = distance - 63;
    wide_q = shift >= 64 ? 0 : q.significand >> shift;
    const bool lost = shift >= 64 || (q.significand & ((std::uint64_t{1} << shift) - 1)) != 0;
    if (lost) wide_q |= 1;
  }
  if (p.negative == q.negative) return Pack(p.negative, p.exponent - 63, wide_p + wide_q, false);
  const u128 difference = wide_p - wide_q;
  if (difference == 0) return Zero(false);  // x - x is +0 when rounding to nearest
  return Pack(p.negative, p.exponent - 63, difference, false);
}

// A nonzero finite value's significand shifted up to its top bit.
Parts Normalized(SoftExtended x) {
  Parts p = Unpack(x);
  const int shift = std::countl_zero(p.significand);
  p.significand <<= shift;
  p.exponent -= shift;
  return p;
}

// Rounds a nonzero finite value to a binary format of `precision` bits
// whose normal numbers start at 2^min_exponent and end below
// 2^(max_exponent + 1); gives the format's bits, sign apart.
template <int kPrecision, int kMinExponent, int kMaxExponent>
std::uint64_t NarrowedBits(SoftExtended x) {
  const Parts p = Normalized(x);
  int leading = p.exponent + 63;
  int shift = 64 - kPrecision;
  if (leading < kMinExponent) shift += kMinExponent - leading;
  const u128 m = RoundOff(p.significand, shift, false);
  constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << (kPrecision - 1)) - 1;
  if (leading < kMinExponent) {
    // Subnormal: a carry into the hidden bit makes it the smallest normal.
    return static_cast<std::uint64_t>(m);
  }
  std::uint64_t significand = static_cast<std::uint64_t>(m);
  if (significand >> kPrecision != 0) {
    significand >>= 1;
    ++leading;
  }
  if (leading > kMaxExponent) return std::uint64_t{kMaxExponent - kMinExponent + 2} << (kPrecision - 1);
  const auto field = static_cast<std::uint64_t>(leading - kMinExponent + 1);
  return (field << (kPrecision - 1)) | (significand & kFractionMask);
}

}  // namespace

SoftExtended SoftExtended::Add(SoftExtended a, SoftExtended b) { return Sum(a, b); }

SoftExtended SoftExtended::Subtract(SoftExtended a, SoftExtended b) {
  // A NaN comes out as it went in, its sign too.
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  return Sum(a, -b);
}

SoftExtended SoftExtended::Multiply(SoftExtended a, SoftExtended b) {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  const bool negative = a.IsNegative() != b.IsNegative();
  if (a.IsInfinite() || b.IsInfinite()) {
    return a.IsZero() || b.IsZero() ? kIndefinite : Infinity(negative);
  }
  if (a.IsZero() || b.IsZero()) return Zero(negative);
  const Parts p = Unpack(a);
  const Parts q = Unpack(b);
  return Pack(negative, p.exponent + q.exponent, u128{p.significand} * q.significand, false);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  const bool negative = a.IsNegative() != b.IsNegative();
  if (a.IsInfinite()) return b.IsInfinite() ? kIndefinite : Infinity(negative);
  if (b.IsInfinite()) return Zero(negative);
  if (b.IsZero()) return a.IsZero() ? kIndefinite : Infinity(negative);
  if (a.IsZero()) return Zero(negative);
  const Parts p = Normalized(a);
  const Parts q = Normalized(b);
  // 2^127 <= p * 2^64 < 2^128 and 2^63 <= q < 2^64: a quotient of 64 or 65
  // bits, one more from the remainder, and the rest as sticky.
  const u128 numerator = u128{p.significand} << 64;
  const u128 quotient = numerator / q.significand;
  const u128 remainder = numerator % q.significand;
  const bool next_bit = (remainder << 1) >= q.significand;
  const u128 rest = (remainder << 1) - (next_bit ? q.significand : 0);
  return Pack(negative, p.exponent - q.exponent - 65, (quotient << 1) | (next_bit ? 1 : 0),
              rest != 0);
}

double SoftExtended::NarrowToDouble() const {
  if (IsNaN()) {
    return std::bit_cast<double>((IsNegative() ? std::uint64_t{1} << 63 : 0) |
                                 (std::uint64_t{0x7ff} << 52) | (std::uint64_t{1} << 51) |
                                 ((significand_ << 1) >> 12));
  }
  const std::uint64_t sign = IsNegative() ? std::uint64_t{1} << 63 : 0;
  if (IsInfinite()) return std::bit_cast<double>(sign | (std::uint64_t{0x7ff} << 52));
  if (IsZero()) return std::bit_cast<double>(sign);
  return std::bit_cast<double>(sign | NarrowedBits<53, -1022, 1023>(*this));
}

float SoftExtended::NarrowToSingle() const {
  const std::uint32_t sign = IsNegative() ? std::uint32_t{1} << 31 : 0;
  if (IsNaN()) {
    return std::bit_cast<float>(sign | (std::uint32_t{0xff} << 23) | (std::uint32_t{1} << 22) |
                                static_cast<std::uint32_t>((significand_ << 1) >> 41));
  }
  if (IsInfinite()) return std::bit_cast<float>(sign | (std::uint32_t{0xff} << 23));
  if (IsZero()) return std::bit_cast<float>(sign);
  return std::bit_cast<float>(sign | static_cast<std::uint32_t>(NarrowedBits<24, -126, 127>(*this)));
}

std::uint64_t SoftExtended::TruncatedMagnitude() const {
  if (IsZero() || IsNaN() || IsInfinite()) return 0;
  const Parts p = Unpack(*this);
  // From 2^64 on nothing fits: the significand's top bit is set there.
  assert(p.exponent <= 0);
  if (p.exponent >= 0) return p.significand;
  return p.exponent <= -64 ? 0 : p.significand >> -p.exponent;
}

namespace {

enum class Direction { kFloor, kTruncate };

// A whole number near x by `direction`, its sign kept (-0.5 truncates to -0).
SoftExtended Whole(SoftExtended x, Direction direction) {
  if (x.IsZero() || x.IsNaN() || x.IsInfinite()) return x;
  const Parts p = Unpack(x);
  if (p.exponent >= 0) return x;  // no bit below the units
  const int fraction_bits = -p.exponent;
  std::uint64_t whole;
  bool up;  // whether the magnitude goes to the next whole number
  if (fraction_bits >= 64) {
    // |x| < 1.
    whole = 0;
    up = direction == Direction::kFloor && p.negative;
  } else {
    const std::uint64_t unit = std::uint64_t{1} << fraction_bits;
    const std::uint64_t rest = p.significand & (unit - 1);
    whole = p.significand >> fraction_bits;
    up = direction == Direction::kFloor && p.negative && rest != 0;
  }
  whole += up ? 1 : 0;
  if (whole == 0) return Zero(p.negative);
  // At most 2^63: exact, no rounding to do.
  const SoftExtended magnitude(whole);
  return p.negative ? -magnitude : magnitude;
}

}  // namespace

SoftExtended SoftExtended::Floor() const { return Whole(*this, Direction::kFloor); }
SoftExtended SoftExtended::Truncate() const { return Whole(*this, Direction::kTruncate); }

SoftExtended SoftExtended::ScaleByPowerOfTwo(int n) const {
  if (IsZero() || IsNaN() || IsInfinite()) return *this;
  const Parts p = Unpack(*this);
  // Past +-2^16 every result is zero or infinity already.
  const int step = n > 65536 ? 65536 : n < -65536 ? -65536 : n;
  return Pack(p.negative, p.exponent + step, p.significand, false);
}
