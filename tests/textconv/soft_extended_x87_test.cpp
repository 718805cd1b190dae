// The software extended type against the x87 unit, bit for bit: every
// operation the program uses over a few million operands from a seeded
// generator (normal, subnormal, huge, ties and values next to a rounding
// boundary, the records' own magnitudes). log2 and 2^v are the x87 unit's
// transcendental instructions, not exact: those are compared for how often
// and by how much they differ (soft_extended_power_test.cpp holds both to
// MPFR). Runs in every x86-64 build, whichever arithmetic the program uses.
#include "textconv/soft_extended.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

static_assert(std::numeric_limits<long double>::digits == 64, "the x87 long double");

constexpr std::uint64_t kSeed = 20260917;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

long double X87(SoftExtended x) {
  long double value = 0;
  const std::uint64_t significand = x.Significand();
  const std::uint16_t sign_exponent = x.SignExponent();
  std::memcpy(&value, &significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &sign_exponent, 2);
  return value;
}

SoftExtended Soft(long double value) {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return SoftExtended::FromBits(sign_exponent, significand);
}

std::string Bits(SoftExtended x) {
  char text[64];
  std::snprintf(text, sizeof text, "%04x:%016llx (%La)", x.SignExponent(),
                static_cast<unsigned long long>(x.Significand()), X87(x));
  return text;
}

// Operands of the kinds where an implementation goes wrong: significands
// that are random, short (ties in sums and products), all ones or next to a
// power of two (carries, one ulp from a boundary); exponents anywhere, near
// the records' magnitudes, near the top of the range or subnormal.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : random_(seed) {}

  SoftExtended Next() {
    const std::uint64_t kind = random_() % 16;
    if (kind == 0) return Special();
    return SoftExtended::FromBits(static_cast<std::uint16_t>(SignBit() | Exponent()), Significand());
  }
  // Close to `x`: a few units of its last place away, or x with a
  // significand cut short, so that sums and quotients of the two land on
  // and next to ties.
  SoftExtended Near(SoftExtended x) {
    if (x.IsNaN() || x.IsInfinite() || random_() % 4 == 0) return Next();
    std::uint64_t significand = x.Significand();
    std::uint16_t field = x.SignExponent() & 0x7fff;
    const auto step = static_cast<std::int64_t>(random_() % 9) - 4;
    significand += static_cast<std::uint64_t>(step);
    if (field != 0) significand |= kIntegerBit;
    if (random_() % 2 == 0) field = static_cast<std::uint16_t>(field + random_() % 3 - 1);
    if (field >= 0x7fff) field = 0x7ffe;
    if (field == 0) significand &= ~kIntegerBit;
    return SoftExtended::FromBits(static_cast<std::uint16_t>(SignBit() | field), significand);
  }
  std::uint64_t Raw() { return random_(); }

 private:
  std::uint16_t SignBit() { return random_() % 2 == 0 ? 0 : 0x8000; }

  std::uint16_t Exponent() {
    switch (random_() % 8) {
      case 0:  // anywhere
        return static_cast<std::uint16_t>(1 + random_() % 0x7ffe);
      case 1:  // near the top: overflow
        return static_cast<std::uint16_t>(0x7ffe - random_() % 80);
      case 2:  // near the bottom: gradual underflow
        return static_cast<std::uint16_t>(random_() % 80);
      case 3:  // near the double and single ranges' ends
        return static_cast<std::uint16_t>(16383 + (random_() % 2 == 0 ? 1023 : -1022) +
                                          static_cast<int>(random_() % 140) - 70);
      default:  // the records' magnitudes: 2^-40 to 2^40
        return static_cast<std::uint16_t>(16383 + static_cast<int>(random_() % 81) - 40);
    }
  }

  std::uint64_t Significand() {
    const std::uint64_t bits = random_();
    std::uint64_t significand;
    switch (random_() % 6) {
      case 0:  // short: ties in products and sums
        significand = bits & (~std::uint64_t{0} << (random_() % 64));
        break;
      case 1:  // next to a power of two
        significand = kIntegerBit + (bits % 8);
        break;
      case 2:
        significand = ~std::uint64_t{0} - (bits % 8);
        break;
      case 3:  // a double or single plus or minus a little: narrowing ties
        significand = (bits & (~std::uint64_t{0} << (random_() % 2 == 0 ? 11 : 40))) +
                      (random_() % 2 == 0 ? 0 : (random_() % 2 == 0 ? 0x400 : 0x80'0000'0000)) +
                      (random_() % 3) - 1;
        break;
      default:
        significand = bits;
    }
    return significand | kIntegerBit;  // a subnormal's field 0 clears it (below)
  }

  SoftExtended Special() {
    const std::uint16_t sign = SignBit();
    switch (random_() % 6) {
      case 0:
        return SoftExtended::FromBits(sign, 0);
      case 1:
        return SoftExtended::FromBits(sign | 0x7fff, kIntegerBit);
      case 2:
        return SoftExtended::FromBits(sign | 0x7fff, kIntegerBit | (kIntegerBit >> 1) | (random_() >> 2));
      default:  // subnormal
        return SoftExtended::FromBits(sign, random_() >> (1 + random_() % 63));
    }
  }

  std::mt19937_64 random_;
};

// Bit for bit; two NaNs agree when both are NaN of the same sign.
bool Same(SoftExtended a, SoftExtended b) {
  if (a.IsNaN() || b.IsNaN()) return a.IsNaN() && b.IsNaN() && a.IsNegative() == b.IsNegative();
  return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

template <typename T>
bool SameFloat(T a, T b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

constexpr int kPairs = 1'000'000;

// The encodings the x87 unit writes, which are all the program can make:
// the integer bit set but in subnormals and zeros. (The unit refuses the
// others, unnormals and pseudo-denormals, as invalid operands.)
SoftExtended Canonical(SoftExtended x) {
  const bool subnormal = (x.SignExponent() & 0x7fff) == 0;
  return SoftExtended::FromBits(x.SignExponent(), subnormal ? x.Significand() & ~kIntegerBit
                                                            : x.Significand() | kIntegerBit);
}

TEST(SoftExtendedAgainstX87, TheFourOperationsAndComparisons) {
  Operands operands(kSeed);
  int failures = 0;
  for (int i = 0; i < kPairs && failures < 10; ++i) {
    const SoftExtended a = Canonical(operands.Next());
    const SoftExtended b = Canonical(i % 2 == 0 ? operands.Next() : operands.Near(a));
    const long double xa = X87(a), xb = X87(b);
    const struct {
      const char* name;
      SoftExtended soft;
      long double x87;
    } results[] = {
        {"+", a + b, xa + xb},
        {"-", a - b, xa - xb},
        {"*", a * b, xa * xb},
        {"/", a / b, xa / xb},
    };
    for (const auto& result : results) {
      if (!Same(result.soft, Soft(result.x87))) {
        ++failures;
        ADD_FAILURE() << "seed " << kSeed << " pair " << i << ": " << Bits(a) << " " << result.name
                      << " " << Bits(b) << " gives " << Bits(result.soft) << ", the x87 unit "
                      << Bits(Soft(result.x87));
      }
    }
    if ((a < b) != (xa < xb) || (a == b) != (xa == xb) || (a <= b) != (xa <= xb) ||
        (a > b) != (xa > xb) || (a >= b) != (xa >= xb) || (a != b) != (xa != xb)) {
      ++failures;
      ADD_FAILURE() << "seed " << kSeed << " pair " << i << ": comparing " << Bits(a) << " with "
                    << Bits(b);
    }
    if (!Same(-a, Soft(-xa))) {
      ++failures;
      ADD_FAILURE() << "seed " << kSeed << " pair " << i << ": -" << Bits(a);
    }
  }
}

TEST(SoftExtendedAgainstX87, ConversionsToAndFromDoubleSingleAndIntegers) {
  Operands operands(kSeed + 1);
  int failures = 0;
  for (int i = 0; i < kPairs && failures < 10; ++i) {
    const SoftExtended x = Canonical(operands.Next());
    const long double xx = X87(x);
    const auto fail = [&](const char* what, const std::string& soft, const std::string& x87) {
      ++failures;
      ADD_FAILURE() << "seed " << kSeed + 1 << " value " << i << ": " << what << " of " << Bits(x)
                    << " gives " << soft << ", the x87 unit " << x87;
    };
    const double soft_double = static_cast<double>(x);
    const double x87_double = static_cast<double>(xx);
    if (!SameFloat(soft_double, x87_double)) {
      char s[2][40];
      std::snprintf(s[0], sizeof s[0], "%a", soft_double);
      std::snprintf(s[1], sizeof s[1], "%a", x87_double);
      fail("double", s[0], s[1]);
    }
    const float soft_single = static_cast<float>(x);
    const float x87_single = static_cast<float>(xx);
    if (!SameFloat(soft_single, x87_single)) {
      char s[2][40];
      std::snprintf(s[0], sizeof s[0], "%a", soft_single);
      std::snprintf(s[1], sizeof s[1], "%a", x87_single);
      fail("single", s[0], s[1]);
    }
    // Widening: the double and the single back, exactly.
    if (!Same(SoftExtended(x87_double), Soft(static_cast<long double>(x87_double)))) {
      fail("widening the double", Bits(SoftExtended(x87_double)),
           Bits(Soft(static_cast<long double>(x87_double))));
    }
    if (!Same(SoftExtended(x87_single), Soft(static_cast<long double>(x87_single)))) {
      fail("widening the single", Bits(SoftExtended(x87_single)),
           Bits(Soft(static_cast<long double>(x87_single))));
    }
    // Integers in, and whole values out toward zero where they fit.
    const auto raw = operands.Raw();
    const auto i16 = static_cast<std::int16_t>(raw);
    const auto i32 = static_cast<std::int32_t>(raw >> 16);
    const auto i64 = static_cast<std::int64_t>(raw);
    if (!Same(SoftExtended(i16), Soft(static_cast<long double>(i16))) ||
        !Same(SoftExtended(i32), Soft(static_cast<long double>(i32))) ||
        !Same(SoftExtended(i64), Soft(static_cast<long double>(i64))) ||
        !Same(SoftExtended(raw), Soft(static_cast<long double>(raw)))) {
      fail("from integers", std::to_string(raw), "");
    }
    if (std::fabs(xx) < 2147483648.0L) {
      const auto soft_int = static_cast<std::int32_t>(x);
      const auto x87_int = static_cast<std::int32_t>(xx);
      if (soft_int != x87_int) fail("int32", std::to_string(soft_int), std::to_string(x87_int));
    }
  }
}

TEST(SoftExtendedAgainstX87, WholeNumbersAndPowersOfTwo) {
  Operands operands(kSeed + 2);
  int failures = 0;
  for (int i = 0; i < kPairs && failures < 10; ++i) {
    SoftExtended x = Canonical(operands.Next());
    // Half of them near whole numbers and halves, where the three differ.
    if (i % 2 == 0) {
      const std::uint64_t raw = operands.Raw();
      const SoftExtended fraction = SoftExtended(static_cast<std::int64_t>(raw % 2000) - 1000) /
                                    SoftExtended(static_cast<int>(1 + (raw >> 32) % 4));
      x = raw % 3 == 0 ? fraction : Canonical(operands.Near(fraction));
    }
    const long double xx = X87(x);
    const int n = static_cast<int>(operands.Raw() % 33000) - 16500;
    const struct {
      const char* name;
      SoftExtended soft;
      long double x87;
    } results[] = {
        {"floor", x.Floor(), std::floor(xx)},
        {"trunc", x.Truncate(), std::trunc(xx)},
        {"ldexp", x.ScaleByPowerOfTwo(n), std::ldexp(xx, n)},
    };
    if (std::fabs(xx) < 0x1p63L && x.NearestInt64() != std::llrint(xx)) {
      ++failures;
      ADD_FAILURE() << "seed " << kSeed + 2 << " value " << i << ": nearest int64 of " << Bits(x)
                    << " gives " << x.NearestInt64() << ", the x87 unit " << std::llrint(xx);
    }
    for (const auto& result : results) {
      if (!Same(result.soft, Soft(result.x87))) {
        ++failures;
        ADD_FAILURE() << "seed " << kSeed + 2 << " value " << i << ": " << result.name << " of "
                      << Bits(x) << " (n " << n << ") gives " << Bits(result.soft)
                      << ", the x87 unit " << Bits(Soft(result.x87));
      }
    }
  }
}

// Units in the last place between the two, or -1 where they are not both
// finite and of one sign.
double UlpsApart(SoftExtended a, SoftExtended b) {
  const long double x = X87(a), y = X87(b);
  if (!std::isfinite(x) || !std::isfinite(y) || std::signbit(x) != std::signbit(y)) return -1;
  return static_cast<double>(std::fabs(x - y) / std::ldexp(1.0L, std::ilogb(y) - 63));
}

// The x87 unit's FYL2X and F2XM1 (through the C library's log2l and exp2l)
// and the software's steps agree but where the unit itself is off by most
// of a unit: rarely, and never by more than one unit.
TEST(SoftExtendedAgainstX87, Log2AndExp2DifferRarelyAndByOneUnitAtMost) {
  std::mt19937_64 random(kSeed + 3);
  int log_differ = 0, exp_differ = 0;
  constexpr int kCount = 200'000;
  for (int i = 0; i < kCount; ++i) {
    // Semimajor axes from 0.5 to 1000 AU, log-uniform, any 64 bits.
    const int exponent = static_cast<int>(random() % 11) - 1;
    const SoftExtended a =
        SoftExtended::FromBits(static_cast<std::uint16_t>(16383 + exponent), random() | kIntegerBit);
    const double log_apart = UlpsApart(a.Log2(), Soft(log2l(X87(a))));
    ASSERT_GE(log_apart, 0) << "seed " << kSeed + 3 << " log2 of " << Bits(a);
    ASSERT_LE(log_apart, 1) << "seed " << kSeed + 3 << " log2 of " << Bits(a) << ": "
                            << Bits(a.Log2()) << ", the x87 unit " << Bits(Soft(log2l(X87(a))));
    if (log_apart != 0) ++log_differ;
    // v in [0, 1/2), as f/2 of RaisePower.
    const SoftExtended v = SoftExtended::FromBits(
        static_cast<std::uint16_t>(16381 - random() % 70), random() | kIntegerBit);
    const double exp_apart = UlpsApart(v.Exp2OfHalfUnit(), Soft(exp2l(X87(v))));
    ASSERT_GE(exp_apart, 0) << "seed " << kSeed + 3 << " 2^v of " << Bits(v);
    ASSERT_LE(exp_apart, 1) << "seed " << kSeed + 3 << " 2^v of " << Bits(v) << ": "
                            << Bits(v.Exp2OfHalfUnit()) << ", the x87 unit "
                            << Bits(Soft(exp2l(X87(v))));
    if (exp_apart != 0) ++exp_differ;
  }
  // How often depends on the processor's x87 unit (3 % of log2 results on
  // an AMD EPYC): reported, not held to a figure.
  std::printf("log2 differs from the x87 unit's for %d of %d semimajor axes, 2^v for %d of %d\n",
              log_differ, kCount, exp_differ, kCount);
}

}  // namespace

#else

TEST(SoftExtendedAgainstX87, NeedsAnX87Unit) {
  GTEST_SKIP() << "no x87 unit in this build's processor: the software type is compared with "
                  "it on x86-64";
}

#endif
