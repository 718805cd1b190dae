// A run of the menu or of block mode on the scripted console, a fake clock
// and drive C in a temporary directory, with a small database made by the
// test. The clock keeps a copy of the screen whenever it is read or slept
// on and the screen has changed since: at each stamp and as a pause begins.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_fixtures.h"
#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "shell/startup/program.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/recorded_log.h"
#include "support/scripted_console.h"

namespace conversion_fixtures {

// Right-aligned into columns [first, first + width) of a record line.
inline void SetNumber(std::string& line, int first, int width, const std::string& text) {
  std::string field(static_cast<std::size_t>(width), ' ');
  field.replace(field.size() - text.size(), text.size(), text);
  line.replace(static_cast<std::size_t>(first - 1), field.size(), field);
}

inline void SetName(std::string& line, const std::string& name) {
  std::string field(18, ' ');
  field.replace(0, name.size(), name);
  line.replace(6, 18, field);
}

// The worked example's Ceres in the 266-character layout, on the frame of
// the real 1996 record.
inline std::string WorkedCeresLine() {
  std::string line = RealLine("    1 Ceres", 266, "19960427");
  SetNumber(line, 40, 8, "3.34 ");
  SetNumber(line, 49, 4, "0.12");
  SetNumber(line, 106, 8, "19990205");
  SetNumber(line, 115, 10, "287.2345");
  SetNumber(line, 126, 10, "73.923");
  SetNumber(line, 137, 10, "80.4889");
  SetNumber(line, 148, 9, "10.5834");
  SetNumber(line, 158, 10, "0.0780123");
  SetNumber(line, 169, 12, "2.7675");
  return line;
}

// Five records: 1 Ceres (the worked example), 4 Vesta, unnumbered 1927 LA,
// 153 renamed to an 18-character name, 434 moved out to a perihelion
// distance of 12.34567891 AU.
inline std::vector<std::string> FiveRecords() {
  std::string named = OriginalFromCurrent(RealLine("   153 Hilda", 267));
  SetName(named, "Abcdefghijklmnopqr");
  std::string far = OriginalFromCurrent(RealLine("   434 Hungaria", 267));
  SetNumber(far, 158, 10, "0.5");
  SetNumber(far, 169, 12, "24.69135782");
  return {WorkedCeresLine(), OriginalFromCurrent(RealLine("     4 Vesta", 267)),
          OriginalFromCurrent(RealLine("       1927 LA", 267)), named, far};
}

// Records numbered 1 to `count` in the original layout, each Ceres's
// orbit: more than a ring or a batch of workers holds, every line the same
// but for its number.
inline std::vector<std::string> NumberedRecords(int count) {
  const std::string ceres = FiveRecords()[0];
  std::vector<std::string> records;
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    number.insert(0, number.size() < 5 ? 5 - number.size() : 0, ' ');
    records.push_back(number + ceres.substr(5));
  }
  return records;
}

// 433 Eros with its semimajor axis blanked: a zero axis.
inline std::string ZeroAxisLine() {
  std::string line = OriginalFromCurrent(RealLine("   433 Eros", 267));
  SetNumber(line, 169, 12, "");
  return line;
}

// The same lines in the current 267-character layout (a sixth number
// column in front).
inline std::vector<std::string> CurrentLayout(const std::vector<std::string>& lines) {
  std::vector<std::string> current;
  for (const std::string& line : lines) current.push_back(" " + line);
  return current;
}

// The stamp time of every file a run writes before its first pause.
inline CivilTime StampTime() { return CivilTime{1999, 2, 5, 14, 3, 9, 0}; }

class SnapshotClock final : public Clock {
 public:
  explicit SnapshotClock(ScriptedConsole& console) : console_(console), inner_(StampTime()) {}
  CivilTime Now() override {
    Shoot();
    return inner_.Now();
  }
  void Sleep(int milliseconds) override {
    Shoot();
    inner_.Sleep(milliseconds);
  }
  std::int64_t Microseconds() override { return inner_.Microseconds(); }
  // Each reading of the date and time (one per file written) lets this
  // much time pass.
  void SetAdvancePerReading(int milliseconds) { inner_.SetAdvancePerReading(milliseconds); }
  const std::vector<std::vector<std::string>>& Shots() const { return shots_; }
  std::int64_t SleptMilliseconds() const { return inner_.slept_milliseconds(); }

 private:
  void Shoot() {
    std::vector<std::string> rows = console_.Rows();
    if (shots_.empty() || shots_.back() != rows) shots_.push_back(std::move(rows));
  }

  ScriptedConsole& console_;
  FakeClock inner_;
  std::vector<std::vector<std::string>> shots_;
};

struct RunResult {
  std::optional<int> status;  // ProgramEnd's status; nullopt when the routine returned
  bool script_ended = false;  // the script ran out at a wait
  std::string transcript;
  std::vector<std::string> rows;  // the screen at the end
  std::vector<std::vector<std::string>> shots;  // the screen at each clock reading
  std::int64_t paused_milliseconds = 0;
  std::vector<std::string> error_lines;  // what went to standard error
};

class ConversionRun {
 public:
  ConversionRun() { std::filesystem::create_directories(Elm()); }

  std::string C() const { return dir_.path() + "/c"; }
  std::string Elm() const { return C() + "/elm"; }
  std::string ElmFile(const std::string& name) const { return ReadBytes(Elm() + "/" + name); }
  std::vector<std::string> ElmFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Elm())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  int screen_rows = 25;
  // Both streams the terminal (what only a screen shows is drawn, and a
  // stop waits at the closing key prompt); a redirected stream otherwise.
  bool terminal = false;
  // Each reading of the date and time (one per file written) lets this
  // many milliseconds pass; the clock stands still otherwise.
  int milliseconds_per_file = 0;
  // The file layer's calls pass through here: tests make chosen ones fail.
  FaultyFileSystem& faulty() { return faulty_; }

  void PutDatabase(const std::string& bytes) {
    std::filesystem::create_directories(C() + "/data");
    WriteBytes(C() + "/data/astorb.dat", bytes);
  }

  // Runs `routine` with `keys` typed; unless `terminal`, the closing key
  // prompt is left out (a redirected stream), so a stop ends without waiting.
  RunResult Start(const std::function<void(Program&)>& routine, std::string_view keys,
            std::string astorb_dir = "c:\\data", std::string elm_dir = "c:\\elm") {
    ScriptedOptions options;
    options.console = terminal;
    options.rows = screen_rows;
    ScriptedConsole screen(keys, options);
    Files files(faulty_, DriveMap::FromVariables({{"VANTREL_DRIVE_C", C()}}));
    SnapshotClock clock(screen);
    clock.SetAdvancePerReading(milliseconds_per_file);
    CountrySettings country;
    RecordedLog log;
    Program program{screen.console(), files, clock, country, astorb_dir, elm_dir};
    program.failure_log = &log;
    RunResult run;
    try {
      routine(program);
    } catch (const ProgramEnd& end) {
      run.status = end.status;
    } catch (const ScriptEnded&) {
      run.script_ended = true;
    }
    run.transcript = screen.Transcript();
    run.rows = screen.Rows();
    run.shots = clock.Shots();
    run.paused_milliseconds = clock.SleptMilliseconds();
    run.error_lines = log.lines;
    return run;
  }

 private:
  TempDir dir_;
  HostFileSystem host_;
  FaultyFileSystem faulty_{host_};
};

// The ELM line of the worked example, as a file.
inline std::string WorkedCeresFile() {
  return std::string("Ceres     1         0 2449872.77358    2.55160096  0.0780123 ") +
         "0.18471518 1.29019974 1.40479632 1203.3    2000   2451214.5     " +
         "Astorb.data 05-Feb-1999 14:03:09    \r\n";
}

}  // namespace conversion_fixtures
