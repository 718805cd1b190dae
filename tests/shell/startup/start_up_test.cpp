// The intro screen and its key wait, the database check with its
// "not Found" screen, and the outer ways out (break, failures outside every
// resume point, the end of redirected input) on the scripted console.
#include "shell/startup/start_up.h"

#include <gtest/gtest.h>
#include <errno.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/recorded_log.h"
#include "support/scripted_console.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

const std::string kCredit =
    "Asteroid elements for planetarium programs - Vantrel project, December 2026";
const std::string kIntro =
    "Vantrel Version 3d\n\n" + kCredit +
    "\n\n\n\n"
    "The ASTORB.DAT file is obtained from Lowell Observatory and needs to\n"
    "be unzipped before use. (https://asteroid.lowell.edu/astorb)\n"
    "\n\n\n"
    " Press any key to process the elements";

// Stands in for the main menu: leaves a file open in slot 3 (the normal
// end must close it) and returns, as after "*".
int menu_calls = 0;
void FakeMainMenu(Program& program) {
  ++menu_calls;
  program.console.ClearScreen();
  program.console.PrintLine("menu");
  program.files.CreateForWriting("c:\\1.elm", 3);
  program.files.WriteLine(3, "elements");
}

// A menu that leaves a file to be written out, fills the disk and asks: the
// break typed at its question cannot close the file.
FaultyFileSystem* menu_disk = nullptr;
void MainMenuOnAFullDisk(Program& program) {
  program.files.CreateForWriting("c:\\1.elm", 3);
  program.files.WriteLine(3, "elements");
  menu_disk->FailNth(FsCall::kWrite, 1, ENOSPC);
  menu_disk->FailNth(FsCall::kWriteAt, 1, ENOSPC);
  program.console.LineInput("", true);
}

class StartUpTest : public ::testing::Test {
 protected:
  StartUpTest() {
    fs::create_directories(C());
    fs::create_directories(D());
  }
  fs::path C() const { return fs::path(temp_.Path()) / "c"; }
  fs::path D() const { return fs::path(temp_.Path()) / "d"; }
  void Put(const fs::path& file, std::string_view content = "") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

  struct Run {
    std::optional<int> status;  // nullopt: the script ran out at a wait
    std::vector<std::string> error_lines;
    std::string screen;
    std::string transcript;
    size_t keys_left = 0;
    int cursor_row = 0;
  };

  // RunProgram (or StartUp alone) over drives C and D with `keys`.
  Run Start(std::string_view keys, ScriptedOptions options, bool whole_program = true,
            MainMenuRoutine menu = FakeMainMenu) {
    ScriptedConsole screen(keys, options);
    FaultyFileSystem disk(host_);
    menu_disk = &disk;
    Files files(disk, DriveMap::FromVariables({{"VANTREL_DRIVE_C", C().string()},
                                                {"VANTREL_DRIVE_D", D().string()}}));
    FakeClock clock;
    CountrySettings country;
    RecordedLog log;
    Program program{.console = screen.console(), .files = files, .clock = clock,
                    .country = country, .AstorbDir = "", .ElmDir = "", .failure_log = &log};
    Run run;
    try {
      if (whole_program) {
        RunProgram(program, menu);
      } else {
        StartUp(program, menu);
      }
    } catch (const ProgramEnd& end) {
      run.status = end.status;
    } catch (const ScriptEnded&) {
    }
    run.screen = screen.ScreenText();
    run.transcript = screen.Transcript();
    run.keys_left = screen.KeysLeft();
    run.cursor_row = screen.CursorRow();
    run.error_lines = log.lines;
    return run;
  }

  ScopedTempDir temp_;
  HostFileSystem host_;
};

TEST_F(StartUpTest, IntroWaitsForAKeyTypedAfterIt) {
  // Nothing typed after the prompt: the wait is still on when the script ends.
  Run run = Start("", {});
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.screen, kIntro);
  EXPECT_EQ(run.cursor_row, 13);

  // Keys typed while the intro was printed are dropped and do not end it.
  run = Start("abc<Discard>", {});
  EXPECT_EQ(run.screen, kIntro);
  EXPECT_EQ(run.keys_left, 0u);
}

TEST_F(StartUpTest, AnyKeyEndsTheWaitAndASecondOneReachesSetUp) {
  Put(C() / "astorb.dat");
  struct Row {
    const char* keys;
    bool asked_new_path;
  };
  const Row rows[] = {
      {"x<Discard>k", false},
      {"<Discard><F1>", false},
      {"<Discard><Left>", false},
      {"<Discard>ky<Enter>", true},  // y was typed right after k
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    const Run run = Start(row.keys, {}, /*whole_program=*/false);
    EXPECT_EQ(run.status, std::nullopt);
    EXPECT_NE(run.screen.find("Path where Astorb.Dat is C:"), std::string::npos);
    EXPECT_EQ(run.screen.find("Press any key"), std::string::npos);
    EXPECT_EQ(run.transcript.find("New Path of Astorb.Date File") != std::string::npos,
              row.asked_new_path);
  }
}

TEST_F(StartUpTest, DatabaseMissingAtTheCheckShowsNotFoundAndEndsWithStatusOne) {
  // A relative AstorbDir: set-up finds d:data\astorb.dat on drive D, then
  // ElmDir selects drive C, against which the check resolves it.
  Put(D() / "data" / "astorb.dat");
  const Run run = Start("<Discard>ky<Enter>data<Enter>y<Enter>c:<Enter>", {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error_lines,
            std::vector<std::string>{"vantrel: File not found (error 53): " + C().string() +
                                     "/data/astorb.dat"});
  EXPECT_EQ(run.screen, "\n\n\nAsteroid Database  ASTORB.DAT not Found");
  EXPECT_EQ(run.cursor_row, 6);
  std::ifstream in(C() / "Quimbel.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data\r\nc:\r\n");
}

TEST_F(StartUpTest, DatabaseFoundHandsOverToTheMainMenuThenEndsNormally) {
  Put(C() / "astorb.dat");
  menu_calls = 0;
  const Run run = Start("<Discard>k<Enter><Enter>", {});
  EXPECT_EQ(menu_calls, 1);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen, "menu");  // no key prompt after a normal end
  EXPECT_TRUE(run.error_lines.empty());
  std::ifstream in(C() / "1.elm", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "elements\r\n");
}

TEST_F(StartUpTest, BreakAtAQuestionClosesFilesAndShowsTheClosingPrompt) {
  Put(C() / "astorb.dat");
  const Run run = Start("<Discard>kab<C-c><Discard>q", {});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.screen.find("\nChange path  y/N ab*Break*\nPress any key to return to system"),
            std::string::npos)
      << run.screen;
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_FALSE(fs::exists(C() / "Quimbel.ini"));
  EXPECT_TRUE(run.error_lines.empty());  // the user's choice, not a failure
}

TEST_F(StartUpTest, BreakWithARedirectedStreamEndsWithoutThePrompt) {
  Put(C() / "astorb.dat");
  const Run run = Start("<Discard>k<C-c>q", {.console = false});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.screen.find("Press any key to return"), std::string::npos);
  EXPECT_EQ(run.keys_left, 1u);
}

TEST_F(StartUpTest, BreakThatCannotWriteOutTheFilesIsFatal) {
  Put(C() / "astorb.dat");
  const Run run = Start("<Discard>k<Enter><Enter><C-c>", {.console = false}, true,
                        MainMenuOnAFullDisk);
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.transcript.find(
                "? *Break*\r\nDisk full in line 0 of module BRONKIV  at address 1A07:103D\r\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_FALSE(fs::exists(C() / "1.elm"));
}

TEST_F(StartUpTest, ScreenTooSmallForTheQuestionsStops) {
  // The set-up questions start on row 10, which a screen of 8 rows lacks:
  // 5 under the DirectoryHandler, which stops.
  const Run run = Start("<Discard>k", {.rows = 8, .console = false});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error_lines, std::vector<std::string>{"vantrel: Illegal function call (error 5)"});
  EXPECT_NE(run.transcript.find("Illegal function call\r\n\r\n\r\n"
                                "STOP in line 0 of module BRONKIV  at address 1A07:1000"),
            std::string::npos)
      << run.transcript;
}

TEST_F(StartUpTest, EndOfRedirectedInput) {
  Put(C() / "astorb.dat");
  Put(C() / "Quimbel.ini", "c:\r\nc:\r\n");
  struct Row {
    const char* input;
    int status;
    const char* tail;  // the transcript ends with it
  };
  const Row rows[] = {
      // At the intro's key wait: the run ends at once, status 0.
      {"", 0, " Press any key to process the elements\r\n"},
      // At a question: no answer can come, and the run cannot go on after
      // it; the settings file is kept.
      {"k\n", 255,
       "Change path  y/N \r\nInput past end of file in line 0 of module BRONKIV  at "
       "address 1A07:103E\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const Run run = Start(row.input, {.console = false, .redirected_input = true});
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.error_lines.size(), row.status == 255 ? 1u : 0u);
    const std::string tail = row.tail;
    ASSERT_GE(run.transcript.size(), tail.size());
    EXPECT_EQ(run.transcript.substr(run.transcript.size() - tail.size()), tail);
    EXPECT_TRUE(fs::exists(C() / "Quimbel.ini"));
  }
}

}  // namespace
