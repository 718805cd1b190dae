// The x87 extended format in software: sign, 15-bit biased exponent and a
// 64-bit significand with its explicit integer bit, every operation rounded
// once to nearest with ties to even at 64 bits, as the x87 unit rounds with
// its precision control at 64 bits. Plain integer arithmetic only.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>

#if !defined(__SIZEOF_INT128__)
#error "the software extended type needs a compiler with unsigned __int128 (GCC or Clang)"
#endif

class SoftExtended {
 public:
  // The bit fields as the x87 unit stores them in memory.
  static constexpr std::uint16_t kSignBit = 0x8000;
  static constexpr std::uint16_t kExponentMask = 0x7fff;
  static constexpr int kExponentBias = 16383;
  static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

  constexpr SoftExtended() = default;  // +0

  // Integers, singles and doubles enter exactly (every one of them fits).
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  constexpr SoftExtended(T value) {
    const bool negative = value < 0;
    const auto magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                    : static_cast<std::uint64_t>(value);
    *this = FromWhole(negative, magnitude);
  }
  constexpr SoftExtended(double value) : SoftExtended(FromDouble(value)) {}
  constexpr SoftExtended(float value) : SoftExtended(FromDouble(static_cast<double>(value))) {}

  // Constants written as long double literals (hexadecimal ones, so that no
  // decimal conversion decides a bit). A literal that the extended format
  // cannot hold exactly (a decimal long double on a machine whose long double
  // is wider, for one) does not compile: it would be rounded twice.
  consteval SoftExtended(long double value) : SoftExtended(FromLongDoubleExactly(value)) {}

  // The value with these fields, as the x87 unit holds them.
  static constexpr SoftExtended FromBits(std::uint16_t sign_exponent, std::uint64_t significand) {
    SoftExtended x;
    x.sign_exponent_ = sign_exponent;
    x.significand_ = significand;
    return x;
  }
  // The extended value nearest to +-(v + a little, when `sticky`) * 2^exponent:
  // the one rounding of every operation. With `sticky`, v holds at least 65
  // significant bits, so that the bit after the 64th is in it.
  static SoftExtended Rounded(bool negative, int exponent, unsigned __int128 v, bool sticky);

  constexpr std::uint16_t SignExponent() const { return sign_exponent_; }
  constexpr std::uint64_t Significand() const { return significand_; }
  constexpr bool IsNegative() const { return (sign_exponent_ & kSignBit) != 0; }
  constexpr bool IsNaN() const {
    return (sign_exponent_ & kExponentMask) == kExponentMask && (significand_ << 1) != 0;
  }
  constexpr bool IsInfinite() const {
    return (sign_exponent_ & kExponentMask) == kExponentMask && (significand_ << 1) == 0;
  }
  constexpr bool IsZero() const {
    return (sign_exponent_ & kExponentMask) == 0 && significand_ == 0;
  }

  // Rounded once to the target, nearest with ties to even; beyond its range
  // an infinity, below it a subnormal or zero.
  explicit operator double() const {
    // A value in the double's normal range rounds here, in its 11 lowest
    // bits; the rest (subnormal, overflow, zero, infinity, NaN) below.
    const int field = sign_exponent_ & kExponentMask;
    const int exponent = field - kExponentBias;
    if (exponent >= -1022 && exponent <= 1023 && (significand_ & kIntegerBit) != 0) {
      std::uint64_t mantissa = significand_ >> 11;
      const std::uint64_t rest = significand_ & 0x7ff;
      mantissa += (rest > 0x400 || (rest == 0x400 && (mantissa & 1) != 0)) ? 1 : 0;
      auto biased = static_cast<std::uint64_t>(exponent + 1023);
      if ((mantissa >> 53) != 0) {
        mantissa >>= 1;
        ++biased;
      }
      if (biased <= 2046) {
        const std::uint64_t sign = IsNegative() ? std::uint64_t{1} << 63 : 0;
        return std::bit_cast<double>(sign | (biased << 52) |
                                     (mantissa & ((std::uint64_t{1} << 52) - 1)));
      }
    }
    return NarrowToDouble();
  }
  explicit operator float() const {
    // The single's normal range here, in the 40 lowest bits; the rest below.
    const int exponent = (sign_exponent_ & kExponentMask) - kExponentBias;
    if (exponent >= -126 && exponent <= 127 && (significand_ & kIntegerBit) != 0) {
      std::uint64_t mantissa = significand_ >> 40;
      const std::uint64_t rest = significand_ & ((std::uint64_t{1} << 40) - 1);
      const std::uint64_t half = std::uint64_t{1} << 39;
      mantissa += (rest > half || (rest == half && (mantissa & 1) != 0)) ? 1 : 0;
      auto biased = static_cast<std::uint32_t>(exponent + 127);
      if ((mantissa >> 24) != 0) {
        mantissa >>= 1;
        ++biased;
      }
      if (biased <= 254) {
        const std::uint32_t sign = IsNegative() ? std::uint32_t{1} << 31 : 0;
        return std::bit_cast<float>(sign | (biased << 23) |
                                    (static_cast<std::uint32_t>(mantissa) & ((1U << 23) - 1)));
      }
    }
    return NarrowToSingle();
  }
  // Toward zero, as a C++ conversion; the value must fit the target.
  template <std::integral T>
  explicit operator T() const {
    const std::uint64_t magnitude = TruncatedMagnitude();
    return IsNegative() ? static_cast<T>(std::uint64_t{0} - magnitude) : static_cast<T>(magnitude);
  }

  friend SoftExtended operator+(SoftExtended a, SoftExtended b) {
    SoftExtended sum;
    return SumOfNormals(a, b, sum) ? sum : Add(a, b);
  }
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) {
    SoftExtended difference;
    return SumOfNormals(a, -b, difference) ? difference : Subtract(a, b);
  }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b) {
    // Two normal numbers with a normal product: one 64 x 64 product rounded
    // here; zeros, subnormals, infinities, NaNs and the range's ends in
    // Multiply.
    const int ea = a.sign_exponent_ & kExponentMask;
    const int eb = b.sign_exponent_ & kExponentMask;
    const int field = ea + eb - kExponentBias;
    if (ea != 0 && eb != 0 && ea != kExponentMask && eb != kExponentMask && field >= 1 &&
        field < kExponentMask) {
      const unsigned __int128 product = static_cast<unsigned __int128>(a.significand_) * b.significand_;
      auto high = static_cast<std::uint64_t>(product >> 64);
      auto low = static_cast<std::uint64_t>(product);
      int result_field = field;
      if ((high & kIntegerBit) != 0) {
        ++result_field;  // 128 bits: the top 64 are the significand
      } else {
        high = (high << 1) | (low >> 63);
        low <<= 1;
      }
      high += (low > kIntegerBit || (low == kIntegerBit && (high & 1) != 0)) ? 1 : 0;
      if (high == 0) {  // rounded up to the next power of two
        high = kIntegerBit;
        ++result_field;
      }
      if (result_field < kExponentMask) {
        return FromBits(static_cast<std::uint16_t>(((a.sign_exponent_ ^ b.sign_exponent_) & kSignBit) |
                                                   result_field),
                        high);
      }
    }
    return Multiply(a, b);
  }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b);
  friend constexpr SoftExtended operator-(SoftExtended a) {
    return FromBits(a.sign_exponent_ ^ kSignBit, a.significand_);
  }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  // Exact comparison; NaN is unordered (every comparison false but !=), and
  // -0 equals +0.
  friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
    if (a.IsNaN() || b.IsNaN()) return false;
    if (a.IsZero() && b.IsZero()) return true;
    return a.sign_exponent_ == b.sign_exponent_ && a.significand_ == b.significand_;
  }
  friend constexpr bool operator<(SoftExtended a, SoftExtended b) {
    if (a.IsNaN() || b.IsNaN()) return false;
    if (a.IsZero() && b.IsZero()) return false;
    if (a.IsNegative() != b.IsNegative()) return a.IsNegative();
    const bool magnitude_less = a.MagnitudeLess(b);
    return a.IsNegative() ? b.MagnitudeLess(a) : magnitude_less;
  }
  friend constexpr bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
  friend constexpr bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
  friend constexpr bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

  // Whole numbers, extended in and out, the sign of a zero kept: toward
  // minus infinity and toward zero.
  SoftExtended Floor() const;
  SoftExtended Truncate() const;
  // The nearest whole number with ties to even, as a 64-bit integer, for
  // |x| < 2^63.
  constexpr std::int64_t NearestInt64() const {
    const int field = sign_exponent_ & kExponentMask;
    const int fraction_bits = kExponentBias + 63 - field;
    std::uint64_t whole = 0;
    if (fraction_bits == 64) {
      whole = significand_ > kIntegerBit ? 1 : 0;  // [1/2, 1): 1/2 itself goes to 0
    } else if (fraction_bits > 0 && fraction_bits < 64) {
      whole = significand_ >> fraction_bits;
      const std::uint64_t rest = significand_ & ((std::uint64_t{1} << fraction_bits) - 1);
      const std::uint64_t half = std::uint64_t{1} << (fraction_bits - 1);
      whole += (rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0;
    } else if (fraction_bits <= 0) {
      whole = significand_ << -fraction_bits;  // 2^63 and beyond do not fit
    }
    return IsNegative() ? static_cast<std::int64_t>(std::uint64_t{0} - whole)
                        : static_cast<std::int64_t>(whole);
  }
  // x * 2^n, rounded once where the result is subnormal.
  SoftExtended ScaleByPowerOfTwo(int n) const;
  // log2 of a positive x (any finite, or +infinity) and 2^v for 0 <= v < 1/2,
  // by the steps the x87 unit takes for them (FYL2X; F2XM1 then adding 1),
  // each step within a small fraction of a unit of its exact value.
  SoftExtended Log2() const;
  SoftExtended Exp2OfHalfUnit() const;

 private:
  constexpr bool MagnitudeLess(SoftExtended b) const {
    const std::uint16_t ea = sign_exponent_ & kExponentMask;
    const std::uint16_t eb = b.sign_exponent_ & kExponentMask;
    return ea != eb ? ea < eb : significand_ < b.significand_;
  }
  std::uint64_t TruncatedMagnitude() const;
  static SoftExtended Add(SoftExtended a, SoftExtended b);
  static SoftExtended Subtract(SoftExtended a, SoftExtended b);
  // a + b where both are normal, less than 2^63 apart in magnitude and the
  // sum is normal: the aligned significands added exactly in 128 bits and
  // rounded here. False for everything else, which Add takes.
  static constexpr bool SumOfNormals(SoftExtended a, SoftExtended b, SoftExtended& sum) {
    int ea = a.sign_exponent_ & kExponentMask;
    int eb = b.sign_exponent_ & kExponentMask;
    if (ea == 0 || eb == 0 || ea == kExponentMask || eb == kExponentMask) return false;
    if (ea < eb || (ea == eb && a.significand_ < b.significand_)) {
      const SoftExtended t = a;
      a = b;
      b = t;
      const int e = ea;
      ea = eb;
      eb = e;
    }
    const int distance = ea - eb;
    if (distance > 63) return false;
    using Wide = unsigned __int128;
    const Wide wide_a = Wide{a.significand_} << 63;
    const Wide wide_b = Wide{b.significand_} << (63 - distance);
    std::uint64_t high;
    std::uint64_t low;  // the bits below the significand, as a fraction of its unit
    int field;
    if (a.IsNegative() == b.IsNegative()) {
      const Wide total = wide_a + wide_b;  // its top bit at 126 or 127
      if ((total >> 127) != 0) {
        high = static_cast<std::uint64_t>(total >> 64);
        low = static_cast<std::uint64_t>(total);
        field = ea + 1;
      } else {
        high = static_cast<std::uint64_t>(total >> 63);
        low = static_cast<std::uint64_t>(total << 1);
        field = ea;
      }
    } else {
      const Wide difference = wide_a - wide_b;
      if (difference == 0) {
        sum = SoftExtended();  // x - x is +0
        return true;
      }
      const auto top = static_cast<std::uint64_t>(difference >> 64);
      const int length = top != 0 ? 128 - std::countl_zero(top)
                                  : 64 - std::countl_zero(static_cast<std::uint64_t>(difference));
      const int shift = length - 64;
      if (shift > 0) {
        high = static_cast<std::uint64_t>(difference >> shift);
        low = static_cast<std::uint64_t>(difference << (64 - shift));
      } else {
        high = static_cast<std::uint64_t>(difference << -shift);
        low = 0;
      }
      field = ea + length - 127;
      if (field < 1) return false;
    }
    high += (low > kIntegerBit || (low == kIntegerBit && (high & 1) != 0)) ? 1 : 0;
    if (high == 0) {  // rounded up to the next power of two
      high = kIntegerBit;
      ++field;
    }
    if (field >= kExponentMask) return false;
    sum = FromBits(static_cast<std::uint16_t>((a.sign_exponent_ & kSignBit) | field), high);
    return true;
  }
  double NarrowToDouble() const;
  float NarrowToSingle() const;
  static SoftExtended Multiply(SoftExtended a, SoftExtended b);

  static constexpr SoftExtended FromWhole(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0) return FromBits(negative ? kSignBit : 0, 0);
    const int shift = std::countl_zero(magnitude);
    const auto exponent = static_cast<std::uint16_t>(kExponentBias + 63 - shift);
    return FromBits(static_cast<std::uint16_t>((negative ? kSignBit : 0) | exponent),
                    magnitude << shift);
  }

  static constexpr SoftExtended FromDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint16_t sign = (bits >> 63) != 0 ? kSignBit : std::uint16_t{0};
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0x7ff) {
      // Infinity, or a NaN with its payload where the x87 unit puts it (quiet).
      const std::uint64_t payload = fraction == 0 ? 0 : (fraction << 11) | (kIntegerBit >> 1);
      return FromBits(sign | kExponentMask, kIntegerBit | payload);
    }
    if (field == 0) {
      if (fraction == 0) return FromBits(sign, 0);
      // A subnormal double is a normal extended value.
      const int shift = std::countl_zero(fraction);
      const auto exponent = static_cast<std::uint16_t>(kExponentBias - 1022 - (shift - 11));
      return FromBits(sign | exponent, fraction << shift);
    }
    const auto exponent = static_cast<std::uint16_t>(field - 1023 + kExponentBias);
    return FromBits(sign | exponent, kIntegerBit | (fraction << 11));
  }

  // Scales by powers of two (exact in any binary format) until the value is
  // a whole number of 64 bits with its top bit set, then reads it.
  static consteval SoftExtended FromLongDoubleExactly(long double value) {
    static_assert(std::numeric_limits<long double>::digits >= 64,
                  "constants are long double literals: long double must hold 64 bits");
    if (value != value) return FromBits(kExponentMask, kIntegerBit | (kIntegerBit >> 1));
    // copysign, not signbit: the one Clang 14 evaluates at compile time.
    const std::uint16_t sign = __builtin_copysignl(1.0L, value) < 0 ? kSignBit : std::uint16_t{0};
    long double magnitude = value < 0 ? -value : value;
    if (magnitude == 0) return FromBits(sign, 0);
    if (magnitude > std::numeric_limits<long double>::max()) {
      return FromBits(sign | kExponentMask, kIntegerBit);
    }
    // magnitude = value * 2^scale, brought into [2^63, 2^64); every step is
    // exact, by 2^32 while far off, then by 2.
    constexpr long double kTwo32 = 4294967296.0L;
    constexpr long double kTwo63 = kTwo32 * kTwo32 / 2;
    int scale = 0;
    while (magnitude >= 2 * kTwo63 * kTwo32) {
      magnitude /= kTwo32;
      scale -= 32;
    }
    while (magnitude < kTwo63 / kTwo32) {
      magnitude *= kTwo32;
      scale += 32;
    }
    while (magnitude >= 2 * kTwo63) {
      magnitude /= 2;
      --scale;
    }
    while (magnitude < kTwo63) {
      magnitude *= 2;
      ++scale;
    }
    const auto significand = static_cast<std::uint64_t>(magnitude);
    if (static_cast<long double>(significand) != magnitude) {
      throw "this constant has more than 64 significant bits: write it in hexadecimal";
    }
    // value = significand * 2^-scale, its top bit at 2^(63 - scale).
    const int biased = kExponentBias + 63 - scale;
    if (biased >= kExponentMask) throw "this constant is beyond the extended range";
    if (biased >= 1) {
      return FromBits(static_cast<std::uint16_t>(sign | biased), significand);
    }
    const int shift = 1 - biased;  // subnormal: the exponent field 0 reads as 1
    if (shift > 63 || (significand & ((std::uint64_t{1} << shift) - 1)) != 0) {
      throw "this constant is below the extended range";
    }
    return FromBits(sign, significand >> shift);
  }

  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

template <>
struct std::numeric_limits<SoftExtended> {
  static constexpr bool is_specialized = true;
  static constexpr bool is_signed = true;
  static constexpr bool is_integer = false;
  static constexpr bool is_exact = false;
  static constexpr bool has_infinity = true;
  static constexpr bool has_quiet_NaN = true;
  static constexpr bool is_iec559 = false;
  static constexpr int radix = 2;
  static constexpr int digits = 64;
  static constexpr int min_exponent = -16381;
  static constexpr int max_exponent = 16384;
  static constexpr SoftExtended max() { return SoftExtended::FromBits(0x7ffe, ~std::uint64_t{0}); }
  static constexpr SoftExtended lowest() { return -max(); }
  static constexpr SoftExtended min() { return SoftExtended::FromBits(1, SoftExtended::kIntegerBit); }
  static constexpr SoftExtended denorm_min() { return SoftExtended::FromBits(0, 1); }
  static constexpr SoftExtended infinity() {
    return SoftExtended::FromBits(0x7fff, SoftExtended::kIntegerBit);
  }
  static constexpr SoftExtended quiet_NaN() {
    return SoftExtended::FromBits(0x7fff, SoftExtended::kIntegerBit | (SoftExtended::kIntegerBit >> 1));
  }
};
