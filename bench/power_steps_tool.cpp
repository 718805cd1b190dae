// Where the software extended arithmetic and the x87 unit part along the
// mean motion of a database's records: log2 a, a^1.5, k / a^1.5 stored as a
// double, and the mean motion, counted over every record (x86-64 only; the
// x87 side is the long double of arithmetic.cpp's steps, whatever
// arithmetic the build uses). The two agree on every step but log2 and 2^v,
// so every count follows from those; bench/same-bytes shows what reaches an
// ELM line.
//
//   power_steps_tool PATH
//
// Prints "1500000 axes: log2 differs for 48265, a^1.5 for ..." and the
// first few records whose mean motion differs, with both values.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "conversion/database.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "textconv/error_code.h"
#include "textconv/soft_extended.h"

#if defined(__x86_64__)

namespace {

SoftExtended Soft(long double value) {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
  return SoftExtended::FromBits(sign_exponent, significand);
}

bool Same(SoftExtended a, long double b) {
  const SoftExtended x = Soft(b);
  return a.SignExponent() == x.SignExponent() && a.Significand() == x.Significand();
}

// a^1.5 for a > 0 by RaisePower's steps: t = y log2 a, n and f the whole
// part and the fraction of |t|, (2^(f/2))^2 * 2^n, its reciprocal for t < 0.
long double X87Power(long double a) {
  const long double t = 1.5L * std::log2(a);
  const long double magnitude = std::fabs(t);
  const long double n = std::floor(magnitude);
  const long double half = std::exp2((magnitude - n) / 2);
  const long double r = std::ldexp(half * half, static_cast<int>(n));
  return t >= 0 ? r : 1 / r;
}

SoftExtended SoftPower(SoftExtended a) {
  const SoftExtended t = SoftExtended(1.5) * a.Log2();
  const SoftExtended magnitude = t.IsNegative() ? -t : t;
  const SoftExtended n = magnitude.Floor();
  const SoftExtended half = ((magnitude - n) / SoftExtended(2)).Exp2OfHalfUnit();
  const SoftExtended r = (half * half).ScaleByPowerOfTwo(static_cast<std::int32_t>(n));
  return t.IsNegative() ? SoftExtended(1) / r : r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: power_steps_tool PATH\n");
    return 64;
  }
  constexpr double kGaussK = 0.017202099;
  constexpr double kDegreesPerRadianMotion = 0x1.ca5dc1a53b118p+5;
  HostFileSystem file_system;
  Files files(file_system, DriveMap::FromVariables({}));
  std::int64_t axes = 0, log2_differ = 0, power_differ = 0, radians_differ = 0, motion_differ = 0;
  try {
    const std::unique_ptr<Database> database = OpenDatabaseAt(files, argv[1]);
    RecordBuffer buffer;
    for (std::int32_t n = 1; !database->AtDatabaseEnd(); ++n) {
      database->ReadRecord(n, buffer);
      if (database->LastReadEmpty()) continue;
      const double a = ParseRecord(buffer).SemimajorAxis;
      if (!(a > 0)) continue;
      ++axes;
      const SoftExtended soft_a(a);
      if (!Same(soft_a.Log2(), std::log2(static_cast<long double>(a)))) ++log2_differ;
      const long double x87_power = X87Power(a);
      const SoftExtended soft_power = SoftPower(soft_a);
      if (!Same(soft_power, x87_power)) ++power_differ;
      const double x87_radians = static_cast<double>(kGaussK / x87_power);
      const double soft_radians = static_cast<double>(SoftExtended(kGaussK) / soft_power);
      if (x87_radians != soft_radians) ++radians_differ;
      const double x87_motion = static_cast<double>(x87_radians * static_cast<long double>(kDegreesPerRadianMotion));
      const double soft_motion =
          static_cast<double>(SoftExtended(soft_radians) * SoftExtended(kDegreesPerRadianMotion));
      if (x87_motion != soft_motion && ++motion_differ <= 5) {
        std::printf("record %d, a = %.8f: mean motion %a (x87), %a (software)\n", n, a, x87_motion,
                    soft_motion);
      }
    }
  } catch (const RaisedError& failure) {
    std::fprintf(stderr, "power_steps_tool: error %d: %s\n", ErrorNumber(failure.code),
                 failure.detail.c_str());
    return 1;
  }
  std::printf(
      "%lld axes: log2 differs for %lld, a^1.5 for %lld, k / a^1.5 as a double for %lld, the "
      "mean motion for %lld\n",
      static_cast<long long>(axes), static_cast<long long>(log2_differ),
      static_cast<long long>(power_differ), static_cast<long long>(radians_differ),
      static_cast<long long>(motion_differ));
  return 0;
}

#else

int main() {
  std::fprintf(stderr, "power_steps_tool: needs an x87 unit to compare with (x86-64)\n");
  return 1;
}

#endif
