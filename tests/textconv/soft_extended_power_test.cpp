// log2 and 2^v of the software extended type against MPFR. log2 is held to
// its correctly rounded value (within half a unit); 2^v to the x87 unit's
// sequence done exactly, F2XM1 rounded to 64 bits and then 1 added with a
// second rounding (within 5/8 of a unit of 2^v). Over the semimajor axes a
// database holds, from 0.5 to 1000 AU and the fixtures' extremes, the whole
// range of positive values, and every v that RaisePower takes.
#include "textconv/soft_extended.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr std::uint64_t kSeed = 1801;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

// One MPFR number of `bits` bits, freed on scope exit.
class Real {
 public:
  explicit Real(mpfr_prec_t bits = 256) { mpfr_init2(value_, bits); }
  ~Real() { mpfr_clear(value_); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

void SetExact(mpfr_ptr out, SoftExtended x) {
  const int field = x.SignExponent() & SoftExtended::kExponentMask;
  const int exponent = (field == 0 ? 1 : field) - SoftExtended::kExponentBias - 63;
  mpfr_set_uj_2exp(out, x.Significand(), exponent, MPFR_RNDN);  // 64 bits: exact
  if (x.IsNegative()) mpfr_neg(out, out, MPFR_RNDN);
}

// A finite nonzero MPFR value of at most 64 bits as the extended value.
SoftExtended FromReal(mpfr_ptr x) {
  mpz_t significand;
  mpz_init(significand);
  mpfr_exp_t exponent = mpfr_get_z_2exp(significand, x);
  const bool negative = mpz_sgn(significand) < 0;
  mpz_abs(significand, significand);
  const std::size_t bits = mpz_sizeinbase(significand, 2);
  mpz_mul_2exp(significand, significand, 64 - bits);
  exponent -= static_cast<mpfr_exp_t>(64 - bits);
  const std::uint64_t m = mpz_get_ui(significand);
  mpz_clear(significand);
  const auto field = static_cast<int>(exponent + 63 + SoftExtended::kExponentBias);
  EXPECT_TRUE(field > 0 && field < 0x7fff) << "not a normal extended value";
  return SoftExtended::FromBits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field), m);
}

std::string Bits(SoftExtended x) {
  char text[40];
  std::snprintf(text, sizeof text, "%04x:%016" PRIx64, x.SignExponent(), x.Significand());
  return text;
}

// |result - exact| in units of the result's last place.
double UlpError(SoftExtended result, mpfr_ptr exact) {
  Real difference, unit;
  SetExact(difference.get(), result);
  mpfr_sub(difference.get(), difference.get(), exact, MPFR_RNDN);
  const int field = result.SignExponent() & SoftExtended::kExponentMask;
  mpfr_set_ui_2exp(unit.get(), 1, field - SoftExtended::kExponentBias - 63, MPFR_RNDN);
  mpfr_div(difference.get(), difference.get(), unit.get(), MPFR_RNDN);
  return std::fabs(mpfr_get_d(difference.get(), MPFR_RNDN));
}

// Checks one log2 against MPFR rounded once to 64 bits; the largest error.
class Log2Check {
 public:
  void operator()(SoftExtended x, const std::string& what) {
    Real exact, rounded(64);
    SetExact(exact.get(), x);
    mpfr_log2(exact.get(), exact.get(), MPFR_RNDN);
    const SoftExtended result = x.Log2();
    if (mpfr_zero_p(exact.get())) {
      EXPECT_TRUE(result.IsZero() && !result.IsNegative()) << what << ": log2 1 is +0";
      return;
    }
    mpfr_set(rounded.get(), exact.get(), MPFR_RNDN);
    EXPECT_EQ(Bits(result), Bits(FromReal(rounded.get())))
        << "seed " << kSeed << ": log2 of " << Bits(x) << " (" << what << ")";
    const double error = UlpError(result, exact.get());
    if (error > worst) worst = error;
    ++count;
  }
  double worst = 0;
  int count = 0;
};

SoftExtended Random(std::mt19937_64& random, int exponent) {
  return SoftExtended::FromBits(static_cast<std::uint16_t>(SoftExtended::kExponentBias + exponent),
                                random() | kIntegerBit);
}

TEST(SoftExtendedLog2, CorrectlyRoundedOverSemimajorAxesAndEveryMagnitude) {
  std::mt19937_64 random(kSeed);
  Log2Check check;
  // The semimajor axes of a database: decimal texts of eight decimals from
  // 0.5 to 1000 AU as doubles, log-uniform and uniform.
  for (int i = 0; i < 100'000; ++i) {
    const double log_uniform = std::exp2(-1.0 + 11.0 * static_cast<double>(random() >> 11) * 0x1p-53);
    const double uniform = 0.5 + 999.5 * static_cast<double>(random() >> 11) * 0x1p-53;
    check(SoftExtended(std::round(log_uniform * 1e8) / 1e8), "a semimajor axis");
    check(SoftExtended(std::round(uniform * 1e8) / 1e8), "a semimajor axis");
  }
  // The fixtures' extremes: the smallest and largest field values, axes of
  // 1000 AU and more, and the worked examples.
  for (const double a : {0.00000001, 0.5, 1.0, 2.7675, 23.78073639, 999.99999999, 1037.18993807,
                         99999.99999999}) {
    check(SoftExtended(a), "a fixture's axis");
  }
  // Any 64 bits at every magnitude, subnormals, powers of two (whole
  // results) and values a few units from 1, where the result is tiny.
  for (int i = 0; i < 50'000; ++i) {
    check(Random(random, static_cast<int>(random() % 32765) - 16382), "anywhere");
    check(SoftExtended::FromBits(0, (random() >> (1 + random() % 63)) | 1), "a subnormal");
    check(SoftExtended::FromBits(static_cast<std::uint16_t>(1 + random() % 0x7ffe), kIntegerBit),
          "a power of two");
    const std::uint64_t step = 1 + (random() >> (random() % 64));
    check(SoftExtended::FromBits(0x3fff, kIntegerBit + step), "just above 1");
    check(SoftExtended::FromBits(0x3ffe, ~std::uint64_t{0} - step + 1), "just below 1");
  }
  std::printf("log2: %d values, largest error %.9f of a unit in the last place\n", check.count,
              check.worst);
  EXPECT_LE(check.worst, 0.5000001);
}

TEST(SoftExtendedLog2, TheEdges) {
  const SoftExtended zero = 0x0p0L;
  EXPECT_EQ(Bits(zero.Log2()), "ffff:8000000000000000");  // -infinity
  EXPECT_TRUE(std::numeric_limits<SoftExtended>::infinity().Log2().IsInfinite());
  EXPECT_TRUE(SoftExtended(-1).Log2().IsNaN());
  EXPECT_TRUE(std::numeric_limits<SoftExtended>::quiet_NaN().Log2().IsNaN());
  EXPECT_EQ(Bits(SoftExtended(0x1p-16445L).Log2()), Bits(SoftExtended(-16445)));
  EXPECT_EQ(Bits(SoftExtended(0x1p16383L).Log2()), Bits(SoftExtended(16383)));
}

// 2^v as the x87 unit's steps give it done exactly: F2XM1 rounded to 64
// bits, then 1 added and rounded again; below 2^-65 the sequence adds v to
// 1 directly. `exact` gets 2^v itself.
SoftExtended X87Sequence(SoftExtended v, mpfr_ptr exact) {
  Real minus_one(64), sum(64);
  SetExact(exact, v);
  if ((v.SignExponent() & SoftExtended::kExponentMask) < SoftExtended::kExponentBias - 65) {
    mpfr_add_ui(sum.get(), exact, 1, MPFR_RNDN);
    mpfr_exp2(exact, exact, MPFR_RNDN);
  } else {
    mpfr_exp2(exact, exact, MPFR_RNDN);
    mpfr_sub_ui(minus_one.get(), exact, 1, MPFR_RNDN);
    mpfr_add_ui(sum.get(), minus_one.get(), 1, MPFR_RNDN);
  }
  return FromReal(sum.get());
}

TEST(SoftExtendedExp2, TheX87SequenceExactlyForEveryHalfUnitPower) {
  std::mt19937_64 random(kSeed + 1);
  double worst = 0;
  int count = 0;
  const auto check = [&](SoftExtended v, const char* what) {
    Real exact;
    const SoftExtended expected = X87Sequence(v, exact.get());
    const SoftExtended result = v.Exp2OfHalfUnit();
    EXPECT_EQ(Bits(result), Bits(expected)) << "seed " << kSeed + 1 << ": 2^v of " << Bits(v)
                                            << " (" << what << ")";
    const double error = UlpError(result, exact.get());
    if (error > worst) worst = error;
    ++count;
  };
  // f/2 of RaisePower for the semimajor axes 0.5 to 1000 AU: t = 1.5 log2 a.
  for (int i = 0; i < 100'000; ++i) {
    const SoftExtended a = Random(random, static_cast<int>(random() % 11) - 1);
    const SoftExtended t = SoftExtended(1.5) * a.Log2();
    const SoftExtended magnitude = t < SoftExtended(0) ? -t : t;
    check((magnitude - magnitude.Floor()) / SoftExtended(2), "f/2 of an axis");
  }
  // Any v below 1/2, down to 2^-70, and the edges of the direct sum.
  for (int i = 0; i < 100'000; ++i) {
    check(Random(random, -2 - static_cast<int>(random() % 69)), "below 1/2");
  }
  check(SoftExtended(0), "zero");
  check(SoftExtended::FromBits(static_cast<std::uint16_t>(SoftExtended::kExponentBias - 65),
                               kIntegerBit),
        "2^-65");
  check(SoftExtended::FromBits(static_cast<std::uint16_t>(SoftExtended::kExponentBias - 66),
                               ~std::uint64_t{0}),
        "just below 2^-65");
  check(SoftExtended::FromBits(static_cast<std::uint16_t>(SoftExtended::kExponentBias - 2),
                               ~std::uint64_t{0}),
        "just below 1/2");
  std::printf("2^v: %d values, largest error %.9f of a unit in the last place\n", count, worst);
  // Half a unit for the final rounding and half of F2XM1's, whose unit is
  // at most a quarter of the final one.
  EXPECT_LE(worst, 0.6250001);
}

}  // namespace
