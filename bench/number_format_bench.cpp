// FormatNumber with each picture of the ELM line and the general form,
// against snprintf("%.17g") on the same values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "textconv/date_time.h"
#include "textconv/number_format.h"

namespace {

const CountrySettings kCountry{};

// Values of the kind each column holds, fixed seed.
std::vector<double> Values(double low, double high) {
  // Seeded anew on each call, so equal bounds give equal values in every benchmark and every run.
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> pick(low, high);
  // A power of two, so that the callers' "& 4095" wraps the index without a division: 4095 is
  // followed by 4096 & 4095 = 0. A different size needs a different mask.
  std::vector<double> values(4096);
  for (double& v : values) v = pick(random);
  return values;
}

// The string returned for each value is built and destroyed inside the timed loop, unlike in
// BM_FormatIntoBuffer, which reuses one array.
void BM_FormatDouble(benchmark::State& state, const char* picture, double low, double high) {
  const std::vector<double> values = Values(low, high);
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = FormatNumber(values[i++ & 4095], picture, kCountry);
    benchmark::DoNotOptimize(text);
  }
}

void BM_FormatSingle(benchmark::State& state, const char* picture, double low, double high) {
  std::vector<float> values;
  // Narrowed before the loop, so the timing covers formatting a float and not the conversion to
  // it.
  for (double v : Values(low, high)) values.push_back(static_cast<float>(v));
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = FormatNumber(values[i++ & 4095], picture, kCountry);
    benchmark::DoNotOptimize(text);
  }
}

void BM_FormatIntoBuffer(benchmark::State& state) {
  const std::vector<double> values = Values(2400000, 2500000);
  // The size is worked out at compile time from the picture, so this text and the one passed in
  // the loop have to change together.
  char buffer[FormatNumberBufferSize("#######.######")];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatNumberInto(buffer, values[i++ & 4095], "#######.######", kCountry));
    // Makes the compiler treat the buffer as read, so the writes into it can't be dropped.
    benchmark::ClobberMemory();
  }
}

void BM_MakeDigitString(benchmark::State& state) {
  const std::vector<double> values = Values(0, 7);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(MakeDigitString(values[i++ & 4095]));
}

void BM_FormatStamp(benchmark::State& state) {
  // Day serials with a time of day as the fraction: 36526 is 1 January 2000, and 36526.5 is noon
  // that day.
  const std::vector<double> values = Values(36526, 65380);
  char buffer[FormatNumberBufferSize("DD-mmm-YYYY hh:mm:ss")];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        FormatDateTimeInto(buffer, values[i++ & 4095], "DD-mmm-YYYY hh:mm:ss", kCountry));
    benchmark::ClobberMemory();
  }
}

void BM_Snprintf17g(benchmark::State& state, double low, double high) {
  const std::vector<double> values = Values(low, high);
  std::size_t i = 0;
  // Room to spare: the longest "%.17g" result, with sign, point, 17 digits and a three-digit
  // exponent, takes 24 characters and the terminating null.
  char buffer[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.17g", values[i++ & 4095]));
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_FormatSingle, number_10, "##########", 1, 700000);
BENCHMARK_CAPTURE(BM_FormatDouble, julian_date_7_6, "#######.######", 2400000, 2500000);
BENCHMARK_CAPTURE(BM_FormatDouble, radians_2_8, "##.########", 0, 6.283185307179586);
BENCHMARK_CAPTURE(BM_FormatDouble, eccentricity_0_7, "0.#######", 0, 1);
BENCHMARK_CAPTURE(BM_FormatDouble, inclination_0_8, "0.########", 0, 3.14159265358979);
BENCHMARK_CAPTURE(BM_FormatSingle, magnitude_5_1, "#####.#", 0, 10000);
BENCHMARK_CAPTURE(BM_FormatSingle, general_single, "", 1, 700000);
BENCHMARK_CAPTURE(BM_FormatDouble, general_double, "", 0, 1e6);
BENCHMARK(BM_FormatIntoBuffer);
BENCHMARK(BM_MakeDigitString);
BENCHMARK(BM_FormatStamp);
// The bounds of these three repeat those of julian_date_7_6, radians_2_8 and eccentricity_0_7, so
// each pair formats the same doubles. Change them together, or the comparison no longer holds.
BENCHMARK_CAPTURE(BM_Snprintf17g, julian_dates, 2400000, 2500000);
BENCHMARK_CAPTURE(BM_Snprintf17g, radians, 0, 6.283185307179586);
BENCHMARK_CAPTURE(BM_Snprintf17g, eccentricities, 0, 1);
