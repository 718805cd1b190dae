// Inputs that once broke directory set-up, found by feeding it odd settings
// files: each replays the file and the answers on the scripted console over
// temporary drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "shell/startup/path_setup.h"
#include "shell/startup/program.h"
#include "support/fake_clock.h"
#include "support/scripted_console.h"
#include "support/temp_drive.h"
#include "textconv/error_code.h"

namespace {

struct Outcome {
  std::optional<int> status;      // ProgramEnd's status; nullopt when PathSetup returned
  std::optional<int> escaped;     // a code that escaped every handler
  std::string transcript;
};

Outcome RunPathSetup(TempDrive& drives, std::string_view keys) {
  ScriptedConsole screen(keys, ScriptedOptions{.console = false});
  HostFileSystem host;
  Files files(host, drives.Drives());
  FakeClock clock;
  CountrySettings country;
  Program program{.console = screen.console(), .files = files, .clock = clock,
                  .country = country, .AstorbDir = "", .ElmDir = ""};
  Outcome outcome;
  try {
    PathSetup(program);
  } catch (const ProgramEnd& end) {
    outcome.status = end.status;
  } catch (const RaisedError& failure) {
    outcome.escaped = ErrorNumber(failure.code);
  }
  outcome.transcript = screen.Transcript();
  return outcome;
}

// A directory in the settings file so long that joining "\test.temp" to it
// passes the longest text (32767 characters): the join is part of the
// probe, so its ErrorCode 5 goes to the DirectoryHandler, which stops the
// program (status 1, "STOP"), as it does for every code it has no message
// of its own for. The database's folder takes no probe: a name that long
// names no folder, the "NO SUCH PATH" block and the question again.
TEST(PathSetupRegression, AProbePathTooLongForATextStopsThroughTheHandler) {
  const std::string long_dir = "c:\\" + std::string(32760, 'a');
  struct Row {
    const char* name;
    std::string settings;
    const char* keys;
    bool stops;
  };
  const Row rows[] = {
      {"database directory", long_dir + "\r\nc:\\elm\r\n", "<Enter>c:\\data<Enter><Enter>", false},
      {"ELM directory", "c:\\data\r\n" + long_dir + "\r\n", "<Enter><Enter>", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDrive drives;
    drives.Dir().WriteFile("c/Quimbel.ini", row.settings);
    drives.Dir().WriteFile("c/data/astorb.dat", "");
    drives.Dir().MakeDirectory("c/elm");
    const Outcome outcome = RunPathSetup(drives, row.keys);
    EXPECT_EQ(outcome.escaped, std::nullopt) << "ErrorCode escaped the DirectoryHandler";
    if (!row.stops) {
      EXPECT_EQ(outcome.status, std::nullopt);
      EXPECT_NE(outcome.transcript.find("NO SUCH PATH"), std::string::npos);
      EXPECT_EQ(drives.Dir().ReadFile("c/Quimbel.ini"), "c:\\data\r\nc:\\elm\r\n");
      continue;
    }
    EXPECT_EQ(outcome.status, 1);
    // The handler's stop, with the code's message before it; not fatal.
    EXPECT_NE(outcome.transcript.find(
                  "Illegal function call\r\n\r\n\r\nSTOP in line 0 of module BRONKIV  at address "),
              std::string::npos);
    EXPECT_EQ(outcome.transcript.find("Illegal function call in line"), std::string::npos);
    EXPECT_EQ(drives.Dir().ReadFile("c/Quimbel.ini"), row.settings);
  }
}

}  // namespace
