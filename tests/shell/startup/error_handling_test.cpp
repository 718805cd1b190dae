// The DirectoryHandler's table, dispatch (fatal with no handler or inside
// one), the stop report, the closing key prompt and the line on standard
// error, on the scripted console with a temporary drive C.
#include "shell/startup/error_handling.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "support/expect_raises.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/recorded_log.h"
#include "support/scripted_console.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

const std::string kLong(64, '_');
const std::string kWide(65, '_');
const std::string kDash(64, '-');
const std::string kStartingData =
    "Incorrect Starting Data Please Try Again...could be negative values?";
const std::string kStopLine = "STOP in line 0 of module BRONKIV  at address 1A07:1000";

// One run's context: drive C in a temp directory, a fake clock and a
// scripted console (redirected unless `console` is set).
struct Rig {
  explicit Rig(std::string_view keys = {}, bool console = false)
      : screen(keys, ScriptedOptions{.console = console}),
        files(faulty, DriveMap::FromVariables({{"VANTREL_DRIVE_C", drive_c.string()}})),
        program{.console = screen.console(), .files = files, .clock = clock,
                .country = country, .AstorbDir = "", .ElmDir = "", .failure_log = &log} {}

  // The failure raised inside a resume point: nullopt when the handler
  // continued, else the status the program ended with.
  std::optional<int> Fail(FailureHandler handler, ErrorCode code, std::string detail = {}) {
    MakeActive(program, handler);
    try {
      ResumePoint(program, [&] { Raise(code, detail); });
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return std::nullopt;
  }

  void WriteSettings(std::string_view content) {
    std::ofstream(drive_c / "Quimbel.ini", std::ios::binary) << content;
  }
  bool SettingsExist() const { return fs::exists(drive_c / "Quimbel.ini"); }

  // The next write of buffered text fails: the disk is full.
  void FillDisk() {
    faulty.FailNth(FsCall::kWrite, 1, ENOSPC);
    faulty.FailNth(FsCall::kWriteAt, 1, ENOSPC);
  }

  ScopedTempDir drive_c_dir;
  const fs::path drive_c{drive_c_dir.Path()};
  HostFileSystem host;
  FaultyFileSystem faulty{host};
  FakeClock clock;
  CountrySettings country;
  RecordedLog log;
  ScriptedConsole screen;
  Files files;
  Program program;
};

struct HandlerRow {
  const char* name;
  ErrorCode code;
  std::string screen;          // ScreenText afterwards
  std::optional<int> status;   // nullopt: the handler continued
  int path_fault;
  bool reported;               // its line went to standard error
};

TEST(HandlerTables, EachCodePrintsItsLinesAndEndsAsItsRowSays) {
  const std::string drive_block = kLong + "\n\nNO SUCH DRIVE\n\n" + kLong;
  const std::string path_block = kLong + "\n\nNO SUCH PATH\n\n" + kLong;
  const std::string data_block = kDash + "\n\n" + kStartingData + "\n\n" + kWide;
  const std::string stop_after = "\n\n\n" + kStopLine;  // after a last line
  const HandlerRow rows[] = {
      {"68", ErrorCode::kDeviceUnavailable, drive_block, std::nullopt, 1, true},
      {"71", ErrorCode::kDiskNotReady, drive_block, std::nullopt, 1, true},
      {"76", ErrorCode::kPathNotFound, path_block, std::nullopt, 1, true},
      {"75", ErrorCode::kPathFileAccessError, path_block, std::nullopt, 1, true},
      {"63", ErrorCode::kBadRecordNumber, data_block + stop_after, 1, 0, true},
      // No block of their own: the code's message, so that the screen says
      // what stopped the run.
      {"5", ErrorCode::kIllegalFunctionCall, "Illegal function call" + stop_after, 1, 0, true},
      {"52", ErrorCode::kBadFileNameOrNumber, "Bad file name or number" + stop_after, 1, 0, true},
      {"53", ErrorCode::kFileNotFound, "File not found" + stop_after, 1, 0, true},
      {"61", ErrorCode::kDiskFull, "Disk full" + stop_after, 1, 0, true},
      {"70", ErrorCode::kPermissionDenied, "Permission denied" + stop_after, 1, 0, true},
  };
  for (const HandlerRow& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    EXPECT_EQ(rig.Fail(DirectoryHandler, row.code, "c:\\x"), row.status);
    EXPECT_EQ(rig.screen.ScreenText(), row.screen);
    EXPECT_EQ(rig.program.PathFault, row.path_fault);
    std::vector<std::string> lines;
    if (row.reported) {
      lines.push_back("vantrel: " + std::string(ErrorMessageText(row.code)) + " (error " +
                      row.name + "): c:\\x");
    }
    EXPECT_EQ(rig.log.lines, lines);
    // Continuing leaves the handler idle, ready for the next failure.
    if (!row.status) {
      EXPECT_FALSE(rig.program.handler_running);
    }
  }
}

TEST(FailureLine, NamesTheMessageTheCodeAndTheDetail) {
  struct Row {
    ErrorCode code;
    std::string detail;
    std::int64_t record;
    std::string line;
  } rows[] = {
      {ErrorCode::kDiskFull, "/tmp/x/elm/433.elm", 0,
       "vantrel: Disk full (error 61): /tmp/x/elm/433.elm"},
      {ErrorCode::kIllegalFunctionCall, "its epoch reads as year 0", 7,
       "vantrel: Illegal function call (error 5): record 7: its epoch reads as year 0"},
      {ErrorCode::kDivisionByZero, "", 3, "vantrel: Division by zero (error 11): record 3"},
      {ErrorCode::kInputPastEndOfFile, "", 0, "vantrel: Input past end of file (error 62)"},
      {static_cast<ErrorCode>(99), "", 0, "vantrel: Unprintable error (error 99)"},
      // A folder from a damaged settings file: its control bytes shown.
      {ErrorCode::kPathNotFound, "d:\\da\x1b[2Jta\nx", 0,
       "vantrel: Path not found (error 76): d:\\da\\x1B[2Jta\\x0Ax"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(FailureLineText(RaisedError{row.code, row.detail, row.record}), row.line);
  }
  // Without a log (standard error is the screen) nothing is written.
  Rig rig;
  rig.program.failure_log = nullptr;
  EXPECT_EQ(rig.Fail(DirectoryHandler, ErrorCode::kDiskFull), 1);
  EXPECT_TRUE(rig.log.lines.empty());
}

TEST(HandlerTables, DriveAndPathBlocksCloseSlotTwo) {
  for (ErrorCode code : {ErrorCode::kDeviceUnavailable, ErrorCode::kPathNotFound}) {
    SCOPED_TRACE(ErrorNumber(code));
    Rig rig;
    rig.files.CreateForWriting("c:\\probe.tmp", 2);
    rig.files.CreateForWriting("c:\\keep.tmp", 3);
    EXPECT_EQ(rig.Fail(DirectoryHandler, code), std::nullopt);
    // Slot 2 was closed (committed); slot 3 is still open, so writing works.
    EXPECT_TRUE(fs::exists(rig.drive_c / "probe.tmp"));
    EXPECT_RAISES(rig.files.WriteLine(2, "x"), ErrorCode::kBadFileNameOrNumber);
    EXPECT_NO_THROW(rig.files.WriteLine(3, "x"));
  }
}

TEST(HandlerTables, EndOfSettingsFileClosesAllAndDeletesIt) {
  Rig rig;
  rig.WriteSettings("c:\\data\r\n");
  rig.files.OpenForReading("c:\\Quimbel.ini", 2);
  EXPECT_EQ(rig.Fail(DirectoryHandler, ErrorCode::kInputPastEndOfFile), std::nullopt);
  EXPECT_FALSE(rig.SettingsExist());
  EXPECT_EQ(rig.program.PathFault, 1);
  EXPECT_EQ(rig.screen.ScreenText(), "");
  EXPECT_TRUE(rig.log.lines.empty());  // nothing shown, nothing reported
  EXPECT_RAISES(rig.files.ReadValue(2), ErrorCode::kBadFileNameOrNumber);
}

TEST(Dispatch, FailuresNoHandlerCanTakeAreFatal) {
  struct Row {
    const char* name;
    ErrorCode code;
    std::string screen;
  };
  const Row rows[] = {
      {"5", ErrorCode::kIllegalFunctionCall,
       "\nIllegal function call in line 0 of module BRONKIV  at address 1A07:1005"},
      {"62", ErrorCode::kInputPastEndOfFile,
       "\nInput past end of file in line 0 of module BRONKIV  at address 1A07:103E"},
      {"a code without a text", static_cast<ErrorCode>(99),
       "\nUnprintable error in line 0 of module BRONKIV  at address 1A07:1063"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    EXPECT_EQ(rig.Fail(nullptr, row.code, "c:\\x"), 255);
    EXPECT_EQ(rig.screen.ScreenText(), row.screen);
    EXPECT_EQ(rig.log.lines.size(), 1u);
    EXPECT_EQ(rig.log.lines.at(0), FailureLineText(RaisedError{row.code, "c:\\x"}));
  }
}

TEST(Dispatch, FailureWhileAHandlerRunsIsFatal) {
  Rig rig;
  MakeActive(rig.program, DirectoryHandler);
  rig.program.handler_running = true;
  try {
    HandleFailure(rig.program, RaisedError{ErrorCode::kDeviceUnavailable, {}});
    ADD_FAILURE() << "handler continued";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
  EXPECT_EQ(rig.screen.ScreenText(),
            "\nDevice unavailable in line 0 of module BRONKIV  at address 1A07:1044");
}

TEST(Dispatch, HandlersOwnFailureIsFatal) {
  // Input past end of file deletes the settings file; when there is none,
  // that deletion fails with 53 and nothing is left to take it.
  Rig rig;
  EXPECT_EQ(rig.Fail(DirectoryHandler, ErrorCode::kInputPastEndOfFile), 255);
  EXPECT_EQ(rig.screen.ScreenText(),
            "\nFile not found in line 0 of module BRONKIV  at address 1A07:1035");
  // The silent recovery reports nothing; the failure inside it is fatal,
  // and names the file it concerns.
  EXPECT_EQ(rig.log.lines,
            (std::vector<std::string>{"vantrel: File not found (error 53): " +
                                      rig.drive_c.string() + "/Quimbel.ini"}));
}

TEST(Dispatch, MakeActiveClearsTheRunningFlag) {
  Rig rig;
  rig.program.handler_running = true;
  MakeActive(rig.program, DirectoryHandler);
  EXPECT_EQ(rig.program.handler, &DirectoryHandler);
  EXPECT_FALSE(rig.program.handler_running);
}

TEST(StopReport, ClosesAllFilesBeforeEnding) {
  Rig rig;
  rig.files.CreateForWriting("c:\\Quimbel.ini", 2);
  rig.files.WriteLine(2, "c:\\data");
  EXPECT_THROW(StopReport(rig.program, "STOP", true), ProgramEnd);
  std::ifstream in(rig.drive_c / "Quimbel.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "c:\\data\r\n");
}

TEST(StopReport, FailureToWriteOutFilesIsReportedOnceAndIsFatal) {
  Rig rig;
  rig.files.CreateForWriting("c:\\Quimbel.ini", 2);
  rig.files.WriteLine(2, "c:\\data");
  rig.FillDisk();
  try {
    StopReport(rig.program, "STOP", true);
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
  EXPECT_EQ(rig.screen.ScreenText(),
            "\n\n" + kStopLine +
                "\n\nDisk full in line 0 of module BRONKIV  at address 1A07:103D");
  EXPECT_EQ(rig.log.lines.size(), 1u);
  EXPECT_FALSE(rig.SettingsExist());  // a new file that failed is not left behind
}

// A handler whose verdict ends the run without the report, as the
// ConversionHandler does for a database gone missing.
Verdict EndingHandler(Program& program, const RaisedError&) {
  program.console.PrintLine("gone");
  return Verdict::kEnd;
}

TEST(Dispatch, AnEndAfterAMessageClosesFilesAndEndsWithStatusOne) {
  Rig rig("k", /*console=*/true);
  rig.files.CreateForWriting("c:\\1.elm", 3);
  rig.files.WriteLine(3, "elements");
  EXPECT_EQ(rig.Fail(EndingHandler, ErrorCode::kFileNotFound), 1);
  EXPECT_EQ(rig.screen.ScreenText(), "gone");  // no report, no key prompt
  EXPECT_EQ(rig.screen.KeysLeft(), 1u);
  EXPECT_TRUE(fs::exists(rig.drive_c / "1.elm"));
}

TEST(StopReport, AnEndThatCannotWriteOutFilesIsFatal) {
  Rig rig;
  rig.files.CreateForWriting("c:\\1.elm", 3);
  rig.files.WriteLine(3, "elements");
  rig.FillDisk();
  EXPECT_EQ(rig.Fail(EndingHandler, ErrorCode::kFileNotFound), 255);
  EXPECT_EQ(rig.screen.ScreenText(),
            "gone\n\nDisk full in line 0 of module BRONKIV  at address 1A07:103D");
}

TEST(ClosingKeyPrompt, WaitsForAFreshKeyWhenBothStreamsAreTheConsole) {
  // x was typed before the prompt, k answers it, F1 and z came in a burst
  // after it: x and the F1 are dropped, z too is typed after the marker.
  Rig rig("x<Discard>k<F1><Discard>z", /*console=*/true);
  MakeActive(rig.program, DirectoryHandler);
  try {
    ResumePoint(rig.program, [] { Raise(ErrorCode::kDiskFull); });
    ADD_FAILURE() << "handler continued";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(rig.screen.ScreenText(),
            "Disk full\n\n\n" + kStopLine + "\n\nPress any key to return to system");
  EXPECT_EQ(rig.screen.CursorRow(), 7);
  EXPECT_EQ(rig.screen.CursorColumn(), 1);
  EXPECT_EQ(rig.screen.KeysLeft(), 1u);  // z
  EXPECT_GT(rig.clock.slept_milliseconds(), 0);
}

TEST(ClosingKeyPrompt, IsLeftOutWhenAStreamIsRedirected) {
  Rig rig("k");
  EXPECT_EQ(rig.Fail(DirectoryHandler, ErrorCode::kDiskFull), 1);
  EXPECT_EQ(rig.screen.ScreenText(), "Disk full\n\n\n" + kStopLine);
  EXPECT_EQ(rig.screen.KeysLeft(), 1u);
}

}  // namespace
