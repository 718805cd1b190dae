// The two handler tables, dispatch (fatal with no handler or inside one),
// the stop report and the closing key prompt, on the scripted console with a
// temporary drive C.
#include "shell/error_handling.h"

#include <gtest/gtest.h>
#include <errno.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "shell/console.h"
#include "shell/file_system.h"
#include "shell/files.h"
#include "shell/program_end.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/scripted_console.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

const std::string kLong(64, '_');
const std::string kShort(63, '_');
const std::string kWide(65, '_');
const std::string kDash(64, '-');
const std::string kStartingData =
    "Incorrect Starting Data Please Try Again...could be negative values?";
const std::string kStopLine = "STOP in line 0 of module BRONKIV  at address 1A07:1000";

// A fresh directory standing for drive C, removed afterwards.
// One run's context: drive C in a temp directory, a fake clock and a
// scripted console (redirected unless `console` is set).
struct Rig {
  explicit Rig(std::string_view keys = {}, bool console = false)
      : screen(keys, ScriptedOptions{.console = console}),
        files(faulty, DriveMap::FromVariables({{"VANTREL_DRIVE_C", drive_c.string()}})),
        program{.console = screen.console(), .files = files, .clock = clock,
                .country = country, .AstorbDir = "", .ElmDir = ""} {}

  // The failure raised inside a resume point: nullopt when the handler
  // continued, else the status the program ended with.
  std::optional<int> Fail(ActiveHandler handler, ErrorCode code) {
    MakeActive(program, handler);
    try {
      ResumePoint(program, [&] { Raise(code); });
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
    faulty.FailNth(FsCall::kPwrite, 1, ENOSPC);
  }

  ScopedTempDir drive_c_dir;
  const fs::path drive_c{drive_c_dir.Path()};
  HostFileSystem host;
  FaultyFileSystem faulty{host};
  FakeClock clock;
  CountrySettings country;
  ScriptedConsole screen;
  Files files;
  Program program;
};

struct HandlerRow {
  const char* name;
  ActiveHandler handler;
  ErrorCode code;
  std::string screen;          // ScreenText afterwards
  std::optional<int> status;   // nullopt: the handler continued
  int path_fault;
};

TEST(HandlerTables, EachCodePrintsItsLinesAndEndsAsItsRowSays) {
  const std::string drive_block = kLong + "\n\nNO SUCH DRIVE\n\n" + kLong;
  const std::string path_block = kLong + "\n\nNO SUCH PATH\n\n" + kLong;
  const std::string data_block = kDash + "\n\n" + kStartingData + "\n\n" + kWide;
  const std::string stop = "\n\n" + kStopLine;  // on an empty screen
  const std::string stop_after = "\n\n\n" + kStopLine;  // after a last line
  const HandlerRow rows[] = {
      {"dir 68", ActiveHandler::kDirectory, ErrorCode::kDeviceUnavailable, drive_block,
       std::nullopt, 1},
      {"dir 71", ActiveHandler::kDirectory, ErrorCode::kDiskNotReady, drive_block,
       std::nullopt, 1},
      {"dir 76", ActiveHandler::kDirectory, ErrorCode::kPathNotFound, path_block,
       std::nullopt, 1},
      {"dir 75", ActiveHandler::kDirectory, ErrorCode::kPathFileAccessError, path_block,
       std::nullopt, 1},
      {"dir 63", ActiveHandler::kDirectory, ErrorCode::kBadRecordNumber, data_block + stop_after, 0,
       0},
      {"dir 5", ActiveHandler::kDirectory, ErrorCode::kIllegalFunctionCall, stop, 0, 0},
      {"dir 52", ActiveHandler::kDirectory, ErrorCode::kBadFileNameOrNumber, stop, 0, 0},
      {"dir 53", ActiveHandler::kDirectory, ErrorCode::kFileNotFound, stop, 0, 0},
      {"dir 61", ActiveHandler::kDirectory, ErrorCode::kDiskFull, stop, 0, 0},
      {"dir 70", ActiveHandler::kDirectory, ErrorCode::kPermissionDenied, stop, 0, 0},
      {"conv 53", ActiveHandler::kConversion, ErrorCode::kFileNotFound,
       "\n\n" + kShort + "\nProgramme Error\n\nAsteroid element file ASTORB.DAT\n" + kLong, 0,
       0},
      {"conv 5", ActiveHandler::kConversion, ErrorCode::kIllegalFunctionCall,
       "\n\n" + kLong +
           "\nProgramme Error\n\n Asteroid elemet file ASTORB.DAT is in the wrong FORMAT\n\n"
           "The file has NOT been converted to ASTORB.DAT corrctly\n" +
           kLong + stop_after,
       0, 0},
      {"conv 61", ActiveHandler::kConversion, ErrorCode::kDiskFull,
       kLong + "\nProgramme Error\n\nDisk Full\n" + kLong + stop_after, 0, 0},
      {"conv 63", ActiveHandler::kConversion, ErrorCode::kBadRecordNumber,
       data_block + "\n" + data_block + stop_after, 0, 0},
      {"conv 67", ActiveHandler::kConversion, ErrorCode::kTooManyFiles,
       kLong +
           "\nProgramme Error\n\n"
           "Too many files, you are probably saving in the root directory which\n"
           "has a limit of around 500 files, save the *.elm files in a subdirectory\n"
           "Rerun the programme and enter a new path for the ELM and SKY files\n" +
           kLong + stop_after,
       0, 0},
      {"conv 6", ActiveHandler::kConversion, ErrorCode::kOverflow,
       kLong + "\nError  6\nSorry not come across this one before\n" + kLong + stop_after, 0, 0},
      {"conv 62", ActiveHandler::kConversion, ErrorCode::kInputPastEndOfFile,
       kLong + "\nError  62\nSorry not come across this one before\n" + kLong + stop_after, 0, 0},
      {"conv 68", ActiveHandler::kConversion, ErrorCode::kDeviceUnavailable,
       kLong + "\nError  68\nSorry not come across this one before\n" + kLong + stop_after, 0, 0},
  };
  for (const HandlerRow& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    EXPECT_EQ(rig.Fail(row.handler, row.code), row.status);
    EXPECT_EQ(rig.screen.ScreenText(), row.screen);
    EXPECT_EQ(rig.program.PathFault, row.path_fault);
    // Continuing leaves the handler idle, ready for the next failure.
    if (!row.status) {
      EXPECT_FALSE(rig.program.handler_running);
    }
  }
}

TEST(HandlerTables, UnknownCodeIsPrintedAsANumberItem) {
  // Sign position, digits and one blank, then the line break.
  Rig rig;
  EXPECT_EQ(rig.Fail(ActiveHandler::kConversion, ErrorCode::kOverflow), 0);
  EXPECT_NE(rig.screen.Transcript().find(
                "\r\nError  6 \r\nSorry not come across this one before\r\n"),
            std::string::npos);
}

TEST(HandlerTables, DriveAndPathBlocksCloseSlotTwo) {
  for (ErrorCode code : {ErrorCode::kDeviceUnavailable, ErrorCode::kPathNotFound}) {
    SCOPED_TRACE(ErrorNumber(code));
    Rig rig;
    rig.files.CreateForWriting("c:\\probe.tmp", 2);
    rig.files.CreateForWriting("c:\\keep.tmp", 3);
    EXPECT_EQ(rig.Fail(ActiveHandler::kDirectory, code), std::nullopt);
    // Slot 2 was closed (committed); slot 3 is still open, so writing works.
    EXPECT_TRUE(fs::exists(rig.drive_c / "probe.tmp"));
    EXPECT_THROW(rig.files.WriteLine(2, "x"), RaisedError);
    EXPECT_NO_THROW(rig.files.WriteLine(3, "x"));
  }
}

TEST(HandlerTables, EndOfSettingsFileClosesAllAndDeletesIt) {
  Rig rig;
  rig.WriteSettings("c:\\data\r\n");
  rig.files.OpenForReading("c:\\Quimbel.ini", 2);
  EXPECT_EQ(rig.Fail(ActiveHandler::kDirectory, ErrorCode::kInputPastEndOfFile), std::nullopt);
  EXPECT_FALSE(rig.SettingsExist());
  EXPECT_EQ(rig.program.PathFault, 1);
  EXPECT_EQ(rig.screen.ScreenText(), "");
  try {
    rig.files.ReadValue(2);
    ADD_FAILURE() << "slot 2 still open";
  } catch (const RaisedError& failure) {
    EXPECT_EQ(failure.code, ErrorCode::kBadFileNameOrNumber);
  }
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
    EXPECT_EQ(rig.Fail(ActiveHandler::kNone, row.code), 255);
    EXPECT_EQ(rig.screen.ScreenText(), row.screen);
  }
}

TEST(Dispatch, FailureWhileAHandlerRunsIsFatal) {
  Rig rig;
  MakeActive(rig.program, ActiveHandler::kDirectory);
  rig.program.handler_running = true;
  try {
    HandleFailure(rig.program, ErrorCode::kDeviceUnavailable);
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
  EXPECT_EQ(rig.Fail(ActiveHandler::kDirectory, ErrorCode::kInputPastEndOfFile), 255);
  EXPECT_EQ(rig.screen.ScreenText(),
            "\nFile not found in line 0 of module BRONKIV  at address 1A07:1035");
}

TEST(Dispatch, MakeActiveClearsTheRunningFlag) {
  Rig rig;
  rig.program.handler_running = true;
  MakeActive(rig.program, ActiveHandler::kConversion);
  EXPECT_EQ(rig.program.handler, ActiveHandler::kConversion);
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
  EXPECT_FALSE(rig.SettingsExist());  // a new file that failed is not left behind
}

TEST(StopReport, NormalEndOfAHandlerThatCannotWriteOutFilesIsFatal) {
  Rig rig;
  rig.files.CreateForWriting("c:\\1.elm", 3);
  rig.files.WriteLine(3, "elements");
  rig.FillDisk();
  EXPECT_EQ(rig.Fail(ActiveHandler::kConversion, ErrorCode::kFileNotFound), 255);
  EXPECT_NE(rig.screen.ScreenText().find(
                kLong + "\n\nDisk full in line 0 of module BRONKIV  at address 1A07:103D"),
            std::string::npos)
      << rig.screen.ScreenText();
}

TEST(ClosingKeyPrompt, WaitsForAFreshKeyWhenBothStreamsAreTheConsole) {
  // x was typed before the prompt, k answers it, F1 and z came in a burst
  // after it: x and the F1 are dropped, z too is typed after the marker.
  Rig rig("x<Discard>k<F1><Discard>z", /*console=*/true);
  MakeActive(rig.program, ActiveHandler::kDirectory);
  try {
    ResumePoint(rig.program, [] { Raise(ErrorCode::kDiskFull); });
    ADD_FAILURE() << "handler continued";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(rig.screen.ScreenText(), "\n\n" + kStopLine + "\n\nPress any key to return to system");
  EXPECT_EQ(rig.screen.CursorRow(), 6);
  EXPECT_EQ(rig.screen.CursorColumn(), 1);
  EXPECT_EQ(rig.screen.KeysLeft(), 1u);  // z
  EXPECT_GT(rig.clock.slept_milliseconds(), 0);
}

TEST(ClosingKeyPrompt, IsLeftOutWhenAStreamIsRedirected) {
  Rig rig("k");
  EXPECT_EQ(rig.Fail(ActiveHandler::kDirectory, ErrorCode::kDiskFull), 0);
  EXPECT_EQ(rig.screen.ScreenText(), "\n\n" + kStopLine);
  EXPECT_EQ(rig.screen.KeysLeft(), 1u);
}

}  // namespace
