// ParseNumber on typical database fields against the C library's strtod on
// the same texts. A record takes about twenty of these.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "textconv/number_parse.h"

namespace {

// Fields as they are cut from a record: elements, epoch, magnitudes, blank
// fields (unnumbered asteroids, missing slope parameters).
const std::vector<std::string>& Fields() {
  static const std::vector<std::string> fields = {
      " 80.248993", "0.07975072", "   2.76592189", "20260917",
      "  3.34",     "     ",      "          ",    " 0.15",
      "  73.731565", "10.587045", "    1",         "  0.0785342",
  };
  return fields;
}

void BM_ParseNumberMix(benchmark::State& state) {
  const auto& fields = Fields();
  for (auto _ : state) {
    for (const std::string& field : fields) {
      benchmark::DoNotOptimize(ParseNumber(field));
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_ParseNumberMix);

void BM_StrtodMix(benchmark::State& state) {
  const auto& fields = Fields();
  for (auto _ : state) {
    for (const std::string& field : fields) {
      benchmark::DoNotOptimize(std::strtod(field.c_str(), nullptr));
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_StrtodMix);

void BM_ParseNumberField(benchmark::State& state) {
  const std::string& field = Fields()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel("\"" + field + "\"");
  for (auto _ : state) benchmark::DoNotOptimize(ParseNumber(field));
}
BENCHMARK(BM_ParseNumberField)->DenseRange(0, 5);

void BM_StrtodField(benchmark::State& state) {
  const std::string& field = Fields()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel("\"" + field + "\"");
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(field.c_str(), nullptr));
  }
}
BENCHMARK(BM_StrtodField)->DenseRange(0, 5);

}  // namespace
