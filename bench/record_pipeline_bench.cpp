// The CPU work of one record in a block run, without any file: ParseRecord,
// ComputeElements and BuildElmLine on published records of both layouts
// (tests/data/astorb-real-lines.txt). bench/run-all sets the time per record
// beside the fresh write limit's time per file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/database.h"
#include "conversion/elements.h"
#include "conversion/elm_line.h"
#include "textconv/number_format.h"

namespace {

// The record buffers of every published line in the test data; lines of
// 266 characters have the original layout, of 267 the current one.
const std::vector<RecordBuffer>& RealRecords() {
  static const std::vector<RecordBuffer> records = [] {
    std::vector<RecordBuffer> result;
    const std::filesystem::path file =
        std::filesystem::path(__FILE__).parent_path() / "../tests/data/astorb-real-lines.txt";
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line.front() == '#') continue;
      if (line.size() != kOriginalRecordLength && line.size() != kCurrentRecordLength) continue;
      RecordBuffer buffer;
      buffer.layout = line.size() == kCurrentRecordLength ? RecordLayout::kCurrent
                                                          : RecordLayout::kOriginal;
      std::memcpy(buffer.bytes.data(), line.data(), line.size());
      result.push_back(buffer);
    }
    return result;
  }();
  return records;
}

// 5 February 1999 14:03:09: any date in the stamp's range will do; the
// program changes it once a second.
constexpr DateSerial kNow = 36196.58552083333;

void BM_ParseRecord(benchmark::State& state) {
  const auto& records = RealRecords();
  if (records.empty()) {
    state.SkipWithError("no records in tests/data/astorb-real-lines.txt");
    return;
  }
  for (auto _ : state) {
    for (const RecordBuffer& buffer : records) benchmark::DoNotOptimize(ParseRecord(buffer));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.size()));
}
BENCHMARK(BM_ParseRecord);

void BM_ComputeElements(benchmark::State& state) {
  std::vector<AsteroidRecord> parsed;
  for (const RecordBuffer& buffer : RealRecords()) parsed.push_back(ParseRecord(buffer));
  for (auto _ : state) {
    for (const AsteroidRecord& record : parsed) {
      benchmark::DoNotOptimize(ComputeElements(record));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(parsed.size()));
}
BENCHMARK(BM_ComputeElements);

void BM_BuildElmLine(benchmark::State& state) {
  const CountrySettings country;
  std::vector<AsteroidRecord> parsed;
  std::vector<ElementSet> elements;
  for (const RecordBuffer& buffer : RealRecords()) {
    parsed.push_back(ParseRecord(buffer));
    elements.push_back(ComputeElements(parsed.back()));
  }
  // The writers make the stamp once a second and fill it into each line.
  StampCache stamps;
  for (auto _ : state) {
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      ElmLine line = BuildElmBody(parsed[i], elements[i], country);
      StampElmLine(line, stamps.For(kNow, country));
      benchmark::DoNotOptimize(line);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(parsed.size()));
}
BENCHMARK(BM_BuildElmLine);

// The whole per-record path; run-all reads this one's time per item.
void BM_RecordPipeline(benchmark::State& state) {
  const CountrySettings country;
  const auto& records = RealRecords();
  if (records.empty()) {
    state.SkipWithError("no records in tests/data/astorb-real-lines.txt");
    return;
  }
  StampCache stamps;
  for (auto _ : state) {
    for (const RecordBuffer& buffer : records) {
      const AsteroidRecord record = ParseRecord(buffer);
      const ElementSet elements = ComputeElements(record);
      ElmLine line = BuildElmBody(record, elements, country);
      StampElmLine(line, stamps.For(kNow, country));
      benchmark::DoNotOptimize(line);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.size()));
}
BENCHMARK(BM_RecordPipeline);

}  // namespace
