// Large synthetic ASTORB.DAT files for the benchmarks and `make big-demo`:
// valid, deterministic orbits named "Sample <record>", in either line
// layout. Not real asteroids: no published name is ever paired with an
// invented orbit.
//
//   generate_astorb_tool [--layout current|original] [--count N] OUTPUT
//
// Defaults: today's 267-character lines, 1 500 000 records. Records whose
// number does not fit the number columns (beyond 99999 in the original
// layout, 999999 in the current one) are written unnumbered, so every record
// still names its ELM file by its record number and no two files collide.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "write_whole.h"

namespace {

struct Column {
  int first;  // 1-based byte position, inclusive
  int width;
};

// The columns written here; the fields left out stay blank, as many are in
// the published file.
struct Columns {
  int line_length;
  Column number, name, orbit_computer, abs_magnitude, slope, code_group, arc_days,
      observations, epoch, mean_anomaly, arg_perihelion, node, inclination, eccentricity,
      semimajor_axis, orbit_date, ceu, ceu_rate, ceu_date, peu, peu_block1, peu_block2;
  long max_number;
};

constexpr Columns kOriginal{266,       {1, 5},    {7, 18},   {25, 15},  {40, 8},  {49, 4},
                             {73, 21},  {95, 5},   {101, 4},  {106, 8},  {115, 10},
                             {126, 10}, {137, 10}, {148, 9},  {158, 10}, {169, 12},
                             {182, 8},  {191, 7},  {199, 8},  {208, 8},  {217, 7},
                             {225, 25}, {251, 16}, 99999};

// The six-column number moved every field one column right but two: the
// inclination and the semimajor axis grew into the blank column before them.
constexpr Columns kCurrent{267,       {1, 6},    {8, 18},   {26, 15},  {41, 8},  {50, 4},
                           {74, 21},  {96, 5},   {102, 4},  {107, 8},  {116, 10},
                           {127, 10}, {138, 10}, {148, 10}, {159, 10}, {169, 13},
                           {183, 8},  {192, 7},  {200, 8},  {209, 8},  {218, 7},
                           {226, 25}, {252, 16}, 999999};

// splitmix64: a fixed sequence per record, whatever the count or layout.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [low, high).
  double Uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(Next() >> 11) * 0x1p-53;
  }
};

// Right-aligned in the field, as the published file writes its numbers.
void Put(char* line, Column column, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  const int cut = length < column.width ? length : column.width;
  std::memcpy(line + column.first - 1 + column.width - cut, text, static_cast<size_t>(cut));
}

void PutLeft(char* line, Column column, std::string_view text) {
  const size_t cut = text.size() < static_cast<size_t>(column.width)
                         ? text.size()
                         : static_cast<size_t>(column.width);
  std::memcpy(line + column.first - 1, text.data(), cut);
}

template <typename... Args>
void PutFormat(char* line, Column column, const char* format, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  Put(line, column, text);
}

void MakeRecord(const Columns& c, long record, char* line) {
  std::memset(line, ' ', static_cast<size_t>(c.line_length));
  Random random{static_cast<std::uint64_t>(record) * 0x2545f4914f6cdd1dULL};
  if (record <= c.max_number) PutFormat(line, c.number, "%ld", record);
  char name[32];
  std::snprintf(name, sizeof name, "Sample %ld", record);
  PutLeft(line, c.name, name);
  PutLeft(line, c.orbit_computer, "Synthetic");
  PutFormat(line, c.abs_magnitude, "%.2f ", random.Uniform(8, 20));
  PutFormat(line, c.slope, "%.2f", 0.15);
  Put(line, c.code_group, "0   0   0   0   0   0");
  PutFormat(line, c.arc_days, "%d", static_cast<int>(random.Uniform(10, 60000)));
  PutFormat(line, c.observations, "%d", static_cast<int>(random.Uniform(5, 9000)));
  Put(line, c.epoch, "20260917");
  PutFormat(line, c.mean_anomaly, "%.6f", random.Uniform(0, 360));
  PutFormat(line, c.arg_perihelion, "%.6f", random.Uniform(0, 360));
  PutFormat(line, c.node, "%.6f", random.Uniform(0, 360));
  PutFormat(line, c.inclination, "%.6f", random.Uniform(0, 35));
  PutFormat(line, c.eccentricity, "%.8f", random.Uniform(0, 0.35));
  PutFormat(line, c.semimajor_axis, "%.8f", random.Uniform(1.2, 5.5));
  PutFormat(line, c.orbit_date, "2026%02d%02d", 1 + static_cast<int>(random.Uniform(0, 8)),
            1 + static_cast<int>(random.Uniform(0, 28)));
  PutFormat(line, c.ceu, "%.1E", random.Uniform(0.001, 0.09));
  PutFormat(line, c.ceu_rate, "%.1E", random.Uniform(-0.0004, 0.0004));
  Put(line, c.ceu_date, "20261031");
  PutFormat(line, c.peu, "%.1E", random.Uniform(0.001, 0.09));
  PutLeft(line, c.peu_block1, "20270107 2.7E-02 20320221");
  PutLeft(line, c.peu_block2, "2.7E-02 20320221");
}

constexpr const char* kUsage =
    "usage: generate_astorb_tool [--layout current|original] [--count N] OUTPUT\n";

int Usage() {
  std::fputs(kUsage, stderr);
  std::fputs("(generate_astorb_tool --help says more)\n", stderr);
  return 2;
}

int Help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "\n"
      "Writes a synthetic ASTORB.DAT to OUTPUT (replacing a file of that name):\n"
      "valid, deterministic orbits named \"Sample <record>\", never a real\n"
      "asteroid's, for trying the program's speed on a database of today's size.\n"
      "\n"
      "  --layout current   today's lines of 267 characters (the default)\n"
      "  --layout original  the older lines of 266 characters\n"
      "  --count N          records to write (default 1500000, about 400 MB)\n"
      "  -h, --help         print this help and exit\n"
      "\n"
      "A record whose number does not fit the number columns (above 99999 in the\n"
      "original layout, 999999 in the current one) is written unnumbered, so\n"
      "that it names its ELM file by its record number. `make big-demo` writes\n"
      "build/big-demo/astorb.dat with it.\n",
      stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Columns* columns = &kCurrent;
  long count = 1500000;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Help();
    if (arg == "--layout" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      if (value == "current") {
        columns = &kCurrent;
      } else if (value == "original") {
        columns = &kOriginal;
      } else {
        return Usage();
      }
    } else if (arg == "--count" && i + 1 < argc) {
      const char* text = argv[++i];
      char* end = nullptr;
      count = std::strtol(text, &end, 10);
      if (end == text || *end != '\0' || count < 0) return Usage();
    } else if (output == nullptr && !arg.starts_with("-")) {
      output = argv[i];
    } else {
      return Usage();
    }
  }
  if (output == nullptr) return Usage();

  const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "generate_astorb_tool: %s: %s\n", output, std::strerror(errno));
    return 1;
  }
  const size_t slot = static_cast<size_t>(columns->line_length) + 1;  // LF
  const size_t per_block = 4096;
  std::string block(slot * per_block, '\0');
  size_t used = 0;
  for (long record = 1; record <= count; ++record) {
    MakeRecord(*columns, record, block.data() + used);
    block[used + slot - 1] = '\n';
    used += slot;
    if (used == block.size() || record == count) {
      if (!WriteWhole(fd, block.data(), used)) {
        std::fprintf(stderr, "generate_astorb_tool: %s: %s\n", output, std::strerror(errno));
        return 1;
      }
      used = 0;
    }
  }
  if (::close(fd) != 0) {
    std::fprintf(stderr, "generate_astorb_tool: %s: %s\n", output, std::strerror(errno));
    return 1;
  }
  return 0;
}
