// Per-file cost of writing ELM files through the slots: new files, files
// rewritten in place (same size) and files replaced through a temporary.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "shell/files/drive_map.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"

namespace {

// 161 characters + CR LF, the size of an ELM file.
const std::string kLine(161, 'x');
// With CR LF this makes 172 bytes against 163 for kLine, so swapping the two lines changes a
// file's size.
const std::string kLongerLine(170, 'y');

struct BenchDrive {
  BenchDrive() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::filesystem::create_directory(root + "/elm");
  }
  ~BenchDrive() { std::filesystem::remove_all(root); }
  DriveMap Drives() const { return DriveMap::FromVariables({{"VANTREL_DRIVE_D", root}}); }
  std::string root;
};

// Names run from 1 to count, so a second call on the same drive meets exactly the files of the
// first. Slot 3 is closed before the next file takes it.
void WriteAll(Files& files, int count, const std::string& line) {
  for (int i = 1; i <= count; ++i) {
    files.CreateForWriting("d:\\elm\\" + std::to_string(i) + ".elm", 3);
    files.WriteLine(3, line);
    files.CloseSlot(3);
  }
}

void BM_NewFiles(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HostFileSystem fs;
  for (auto _ : state) {
    // Each pass needs an empty folder, or its files would no longer be new. Making and removing
    // 20000 files' folder stays off the clock, as does destroying Files, which goes before its
    // drive.
    state.PauseTiming();
    auto drive = std::make_unique<BenchDrive>();
    auto files = std::make_unique<Files>(fs, drive->Drives());
    state.ResumeTiming();
    WriteAll(*files, count, kLine);
    state.PauseTiming();
    files.reset();
    drive.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NewFiles)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RewriteSameSize(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HostFileSystem fs;
  BenchDrive drive;
  {
    // Untimed first pass: it leaves the files that the timed passes rewrite.
    Files files(fs, drive.Drives());
    WriteAll(files, count, kLine);
  }
  for (auto _ : state) {
    // A new Files per pass, so its construction and destruction are timed here, unlike in
    // BM_NewFiles.
    Files files(fs, drive.Drives());
    WriteAll(files, count, kLine);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RewriteSameSize)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplaceOtherSize(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  HostFileSystem fs;
  BenchDrive drive;
  bool longer = false;
  {
    Files files(fs, drive.Drives());
    WriteAll(files, count, kLine);
  }
  for (auto _ : state) {
    // Flipped before writing: setup leaves 161 characters, pass one writes 170, pass two 161
    // again, so every pass finds the other size.
    longer = !longer;
    Files files(fs, drive.Drives());
    WriteAll(files, count, longer ? kLongerLine : kLine);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReplaceOtherSize)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Keeping the names of a big folder: what a block run's first new file costs.
void BM_NameSetInsert(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Starts empty each pass; building the name strings and freeing the set count in the time too.
    DirectoryNames names;
    for (int i = 1; i <= count; ++i) names.Add(std::to_string(i) + ".elm");
    benchmark::DoNotOptimize(names);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NameSetInsert)->Arg(1500000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
