// Directory set-up on the scripted console over temporary drives: the
// settings file read and rewritten, the questions, the probes and every
// failure branch that comes back through the DirectoryHandler.
#include "shell/startup/path_setup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "shell/startup/error_handling.h"
#include "support/fake_clock.h"
#include "support/scripted_console.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

const std::string kLong(64, '_');
const std::string kCredit =
    "Asteroid elements for planetarium programs - Vantrel project, December 2026";
const std::string kElmQuestion =
    "Path where Elm files to go, if this is a ZIP drive it may take a few moments";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Drives C and D in one temp directory; each run of PathSetup gets a fresh
// program (files, console) over the same drives, as a new run of the program.
class PathSetupTest : public ::testing::Test {
 protected:
  PathSetupTest() {
    fs::create_directories(C());
    fs::create_directories(D());
  }

  fs::path C() const { return fs::path(temp_.Path()) / "c"; }
  fs::path D() const { return fs::path(temp_.Path()) / "d"; }
  fs::path Home() const { return fs::path(temp_.Path()) / "home"; }
  void Put(const fs::path& file, std::string_view content = "") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  std::string Settings() const { return ReadAll(C() / "Quimbel.ini"); }

  struct Run {
    std::optional<int> status;  // nullopt: PathSetup returned
    std::string screen;         // ScreenText
    std::string transcript;     // printed text and echoed answers, CR LF
    std::string astorb_dir, elm_dir;
    char drive = 0;
    size_t keys_left = 0;
  };

  Run SetUp(std::string_view keys, int rows = 25) {
    ScriptedConsole screen(keys, ScriptedOptions{.rows = rows, .console = false});
    Files files(host_, DriveMap::FromVariables({{"VANTREL_DRIVE_C", C().string()},
                                                {"VANTREL_DRIVE_D", D().string()},
                                                {"HOME", Home().string()}}));
    FakeClock clock;
    CountrySettings country;
    Program program{.console = screen.console(), .files = files, .clock = clock,
                    .country = country, .AstorbDir = "", .ElmDir = ""};
    Run run;
    try {
      PathSetup(program);
      EXPECT_EQ(program.handler, &DirectoryHandler);
    } catch (const ProgramEnd& end) {
      run.status = end.status;
    }
    run.screen = screen.ScreenText();
    run.transcript = screen.Transcript();
    run.astorb_dir = program.AstorbDir;
    run.elm_dir = program.ElmDir;
    run.drive = files.CurrentDrive();
    run.keys_left = screen.KeysLeft();
    return run;
  }

  ScopedTempDir temp_;
  HostFileSystem host_;
};

TEST_F(PathSetupTest, FirstRunShowsTheDefaultsAndWritesThem) {
  Put(C() / "astorb.dat");
  const Run run = SetUp("<Enter><Enter>");
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.screen,
            "Vantrel Version 3d\n\n" + kCredit +
                "\n\n\n\n\n\n\n"
                "Path where Astorb.Dat is C:\n"
                "\n"
                "Change path  y/N\n"
                "\n"
                "\n" +
                kElmQuestion +
                "\n"
                "\n"
                "C:\n"
                "\n"
                "Change path  y/N");
  EXPECT_EQ(Settings(), "c:\r\nc:\r\n");
  EXPECT_EQ(run.astorb_dir, "c:");
  EXPECT_EQ(run.elm_dir, "c:");
  EXPECT_FALSE(fs::exists(C() / "test.tmp"));
  EXPECT_FALSE(fs::exists(C() / "test.temp"));
}

TEST_F(PathSetupTest, StoredDirectoriesAreShownUpperCasedAndKept) {
  Put(C() / "data" / "astorb.dat");
  Put(D() / "elm" / "old.elm");
  Put(C() / "Quimbel.ini", "c:\\Data\r\nd:\\elm\r\n");
  const Run run = SetUp("n<Enter>no<Enter>");
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_NE(run.screen.find("Path where Astorb.Dat is C:\\DATA\n"), std::string::npos);
  EXPECT_NE(run.screen.find("\nD:\\ELM\n"), std::string::npos);
  EXPECT_EQ(Settings(), "c:\\Data\r\nd:\\elm\r\n");
  // Set-up leaves the current drive at ElmDir's.
  EXPECT_EQ(run.drive, 'D');
}

TEST_F(PathSetupTest, OnlyTheSingleLetterYAsksForANewPath) {
  Put(C() / "astorb.dat");
  Put(C() / "new" / "astorb.dat");
  struct Row {
    const char* answer;
    bool asks;
  };
  const Row rows[] = {
      {"y", true}, {"Y", true}, {"  y  ", true}, {"\"y\"", true},
      {"yes", false}, {"n", false}, {"", false}, {"\" y\"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    const std::string keys = std::string(row.answer) + "<Enter>" +
                             (row.asks ? "c:\\new<Enter>" : "") + "<Enter>";
    const Run run = SetUp(keys);
    EXPECT_EQ(run.status, std::nullopt);
    EXPECT_EQ(run.keys_left, 0u);
    EXPECT_EQ(run.astorb_dir, row.asks ? "c:\\new" : "c:");
    EXPECT_EQ(run.transcript.find("New Path of Astorb.Date File  ? ") != std::string::npos,
              row.asks);
    fs::remove(C() / "Quimbel.ini");
  }
}

TEST_F(PathSetupTest, NewPathIsStoredAsTypedAndShownUpperCasedNextRun) {
  Put(C() / "orbits" / "astorb.dat");
  fs::create_directories(C() / "elm out");
  Run run = SetUp("y<Enter>c:\\orbits<Enter>y<Enter>  c:\\elm out  <Enter>");
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(Settings(), "c:\\orbits\r\nc:\\elm out\r\n");

  run = SetUp("<Enter><Enter>");
  EXPECT_NE(run.screen.find("Path where Astorb.Dat is C:\\ORBITS\n"), std::string::npos);
  EXPECT_NE(run.screen.find("\nC:\\ELM OUT\n"), std::string::npos);
}

TEST_F(PathSetupTest, FailedProbesShowTheirBlockAndAskAgain) {
  Put(C() / "astorb.dat");
  Put(C() / "empty" / "readme.txt");
  const std::string drive_block = kLong + "\r\n\r\nNO SUCH DRIVE\r\n\r\n" + kLong + "\r\n";
  const std::string path_block = kLong + "\r\n\r\nNO SUCH PATH\r\n\r\n" + kLong + "\r\n";
  const std::string retry = "\r\nNew Path of Astorb.Date File  ? c:\r\n\r\n";
  struct Row {
    const char* path;
    std::string after_answer;  // transcript between the bad answer and the retry
  };
  const Row rows[] = {
      {"q:\\astro", "\r\n" + drive_block},                // no drive Q
      {"c:\\nothere", "\r\n" + path_block},              // no such directory
      {"c:\\empty", "\r\n\r\nNo Astorb.Dat File found \r\n"},  // no ASTORB.DAT
      {"data\\orbits", "\r\n" + path_block},             // drive D, no data folder there
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const Run run = SetUp("y<Enter>" + std::string(row.path) + "<Enter>c:<Enter><Enter>");
    EXPECT_EQ(run.status, std::nullopt);
    EXPECT_EQ(run.astorb_dir, "c:");
    const std::string answer = "New Path of Astorb.Date File  ? " + std::string(row.path) + "\r\n";
    EXPECT_NE(run.transcript.find(answer + row.after_answer + retry), std::string::npos)
        << run.transcript;
    EXPECT_EQ(Settings(), "c:\r\nc:\r\n");
    fs::remove(C() / "Quimbel.ini");
  }
}

TEST_F(PathSetupTest, ElmDirectoryProbesAskTheirOwnQuestionAgain) {
  Put(C() / "astorb.dat");
  fs::create_directories(D() / "elm");
  const Run run = SetUp("<Enter>y<Enter>x:\\elm<Enter>d:\\elm<Enter>");
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_NE(run.transcript.find("New Path for Sky and Elm Files  ? x:\\elm\r\n" + kLong +
                                "\r\n\r\nNO SUCH DRIVE\r\n\r\n" + kLong +
                                "\r\n\r\nNew Path for Sky and Elm Files  ? d:\\elm\r\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(Settings(), "c:\r\nd:\\elm\r\n");
  EXPECT_EQ(run.drive, 'D');
  EXPECT_FALSE(fs::exists(D() / "elm" / "test.temp"));
}

TEST_F(PathSetupTest, EmptyNewPathMeansTheRootOfTheCurrentDrive) {
  Put(D() / "astorb.dat");
  // The first answer made D current before its folder was found missing;
  // the empty one keeps D, and the names become "\test.tmp" and
  // "\astorb.dat" at the root of D.
  const Run run = SetUp("y<Enter>d:\\nothere<Enter><Enter><Enter>");
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.astorb_dir, "");
  EXPECT_NE(run.transcript.find("File  ? \r\n\r\n\r\nPath where Elm"), std::string::npos)
      << run.transcript;
  EXPECT_EQ(Settings(), "\r\nc:\r\n");
  EXPECT_FALSE(fs::exists(D() / "test.tmp"));
}

// On a first run both probes go to drive C's root, the home folder: a
// file the user keeps there under a probe's name, in any case, or a link
// of that name, keeps its bytes, its links and its mode; the probe takes a
// name of its own and leaves nothing behind.
TEST_F(PathSetupTest, ProbesNeverTouchAFileOfTheirName) {
  struct Row {
    const char* what;
    const char* name;  // at the root of C
    const char* kind;  // "file", "symlink", "hardlink", "directory"
  } rows[] = {
      {"a file named test.tmp", "test.tmp", "file"},
      {"a file named TEST.TEMP", "TEST.TEMP", "file"},
      {"a file named test.temp", "test.temp", "file"},
      {"a symbolic link named test.temp", "test.temp", "symlink"},
      {"a hard link named test.temp", "test.temp", "hardlink"},
      {"a directory named test.temp", "test.temp", "directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(C());
    fs::remove_all(D());
    fs::create_directories(C());
    fs::create_directories(D());
    Put(C() / "astorb.dat");
    const fs::path victim = D() / "victim";
    Put(victim, "the user's own");
    fs::permissions(victim, fs::perms(0640));
    // What the system keeps of those bits (all of them on Linux; on Windows
    // only whether the file is read-only).
    const fs::perms permissions = fs::status(victim).permissions();
    const fs::path entry = C() / row.name;
    const std::string kind = row.kind;
    if (kind == "file") {
      Put(entry, "the user's own");
      fs::permissions(entry, fs::perms(0640));
    } else if (kind == "symlink") {
      std::error_code unsupported;
      fs::create_symlink(victim, entry, unsupported);
      if (unsupported) continue;  // Windows under Wine makes no symbolic links
    } else if (kind == "hardlink") {
      fs::create_hard_link(victim, entry);
    } else {
      fs::create_directories(entry / "inside");
    }
    // Two names on Linux; MinGW's library counts every file's names as one.
    const std::uintmax_t links = fs::hard_link_count(victim);
    std::vector<std::string> names_before;
    for (const auto& each : fs::directory_iterator(C())) {
      names_before.push_back(each.path().filename().string());
    }
    std::sort(names_before.begin(), names_before.end());

    EXPECT_EQ(SetUp("<Enter><Enter>").status, std::nullopt);

    std::vector<std::string> names_after;
    for (const auto& each : fs::directory_iterator(C())) {
      names_after.push_back(each.path().filename().string());
    }
    std::sort(names_after.begin(), names_after.end());
    names_before.push_back("Quimbel.ini");
    std::sort(names_before.begin(), names_before.end());
    EXPECT_EQ(names_after, names_before);
    EXPECT_EQ(ReadAll(victim), "the user's own");
    EXPECT_EQ(fs::status(victim).permissions(), permissions);
    if (kind == "file") {
      EXPECT_EQ(ReadAll(entry), "the user's own");
      EXPECT_EQ(fs::status(entry).permissions(), permissions);
    } else if (kind == "symlink") {
      EXPECT_TRUE(fs::is_symlink(entry));
      EXPECT_EQ(fs::read_symlink(entry), victim);
    } else if (kind == "hardlink") {
      EXPECT_EQ(fs::hard_link_count(victim), links);
      EXPECT_EQ(ReadAll(entry), "the user's own");
    } else {
      EXPECT_TRUE(fs::is_directory(entry / "inside"));
    }
  }
}

TEST_F(PathSetupTest, OneLineSettingsFileIsReplacedByACompleteOne) {
  Put(C() / "data" / "astorb.dat");
  Put(C() / "Quimbel.ini", "c:\\data\r\n");
  // ElmDir keeps its value from before (empty): the probe goes to the root
  // of the current drive, C, which the database directory selected.
  const Run run = SetUp("<Enter><Enter>");
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(run.astorb_dir, "c:\\data");
  EXPECT_EQ(run.elm_dir, "");
  EXPECT_EQ(Settings(), "c:\\data\r\n\r\n");
}

TEST_F(PathSetupTest, EmptySettingsFileIsDeletedAndStops) {
  Put(C() / "Quimbel.ini", "");
  const Run run = SetUp("");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(fs::exists(C() / "Quimbel.ini"));
  EXPECT_NE(run.screen.find("\n\n\nSTOP in line 0 of module BRONKIV  at address "),
            std::string::npos)
      << run.screen;
}

// A folder is a drive's, a host path ('/' or "~/") or empty: any other
// answer names no folder and gets the "NO SUCH PATH" block and the
// question again, where selecting its drive would stop the program.
TEST_F(PathSetupTest, PathThatNamesNoFolderAsksAgain) {
  Put(C() / "astorb.dat");
  for (const char* path : {"\\data", ".\\data", "1:", "~data"}) {
    SCOPED_TRACE(path);
    fs::remove(C() / "Quimbel.ini");
    const Run run = SetUp("y<Enter>" + std::string(path) + "<Enter>c:<Enter><Enter>");
    EXPECT_EQ(run.status, std::nullopt);
    const std::string expected = "New Path of Astorb.Date File  ? " + std::string(path) +
                                 "\r\n\r\n" + kLong + "\r\n\r\nNO SUCH PATH\r\n\r\n" + kLong +
                                 "\r\n\r\nNew Path of Astorb.Date File  ? c:\r\n";
    EXPECT_NE(run.transcript.find(expected), std::string::npos) << run.transcript;
    EXPECT_EQ(Settings(), "c:\r\nc:\r\n");
  }
}

// "~/" is the home folder, as a host path: the current drive stays, and
// the folder is stored as typed.
TEST_F(PathSetupTest, AFolderInTheHomeFolder) {
  Put(Home() / "astro" / "astorb.dat");
  fs::create_directories(Home() / "elm");
  const Run run = SetUp("y<Enter>~/astro<Enter>y<Enter>~\\elm<Enter>");
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_NE(run.screen.find("Path where Elm files to go"), std::string::npos);
  EXPECT_EQ(Settings(), "~/astro\r\n~\\elm\r\n");
  EXPECT_EQ(run.drive, 'C');
  EXPECT_EQ(fs::directory_iterator(Home() / "elm"), fs::directory_iterator());
}

TEST_F(PathSetupTest, QuotedPathWithACommaIsSavedAndSplitNextRun) {
  Put(C() / "a,b" / "astorb.dat");
  Run run = SetUp("y<Enter>\"c:\\a,b\"<Enter><Enter>");
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(Settings(), "c:\\a,b\r\nc:\r\n");

  // The value rule splits the first line at the comma: AstorbDir c:\a,
  // ElmDir b (the second line is never read). Drive B does not exist.
  Put(C() / "a" / "astorb.dat");
  run = SetUp("<Enter><Enter>c:<Enter>");
  EXPECT_NE(run.screen.find("Path where Astorb.Dat is C:\\A\n"), std::string::npos);
  EXPECT_NE(run.transcript.find("\r\nB\r\n\r\nChange path  y/N \r\n" + kLong +
                                "\r\n\r\nNO SUCH DRIVE\r\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(Settings(), "c:\\a\r\nc:\r\n");
}

TEST_F(PathSetupTest, HostAbsolutePathKeepsTheCurrentDrive) {
  Put(D() / "astorb.dat");
  const std::string host = D().string();
  if (host.front() != '/') GTEST_SKIP() << "host paths start with a drive letter here: " << host;
  const Run run = SetUp("y<Enter>" + host + "<Enter><Enter>");
  EXPECT_EQ(run.status, std::nullopt);
  EXPECT_EQ(Settings(), host + "\r\nc:\r\n");
}

// The database's folder is only read: a folder the user cannot write, such
// as one of another user's holding a readable ASTORB.DAT, is accepted; one
// the user cannot read gets "NO SUCH PATH". Root passes every permission
// check, so set-up runs as an ordinary user in a child process.
TEST_F(PathSetupTest, TheDatabaseFolderNeedsOnlyToBeReadable) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root, to run set-up as another, ordinary user";
  struct Row {
    const char* what;
    fs::perms folder;
    bool accepted;
  } rows[] = {
      {"readable, not writable", fs::perms(0555), true},
      {"not readable", fs::perms(0311), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(C());
    Put(C() / "data" / "astorb.dat", "x");
    Put(C() / "astorb.dat", "x");  // for the answer after "NO SUCH PATH"
    fs::create_directories(C() / "elm");
    Put(C() / "Quimbel.ini", "c:\\data\r\nc:\\elm\r\n");
    fs::permissions(temp_.Path(), fs::perms(0755));
    fs::permissions(C(), fs::perms(0777));
    fs::permissions(C() / "elm", fs::perms(0777));
    fs::permissions(C() / "Quimbel.ini", fs::perms(0666));
    fs::permissions(C() / "data" / "astorb.dat", fs::perms(0444));
    fs::permissions(C() / "data", row.folder);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
        ::_exit(3);
      }
      const Run run = SetUp("<Enter>c:<Enter><Enter>");
      const bool no_such_path = run.transcript.find("NO SUCH PATH") != std::string::npos;
      ::_exit(run.status ? 2 : no_such_path ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "cannot become an ordinary user";
    // 0: accepted at once; 1: "NO SUCH PATH", then the answer "c:".
    EXPECT_EQ(WEXITSTATUS(status), row.accepted ? 0 : 1);
    EXPECT_EQ(ReadAll(C() / "data" / "astorb.dat"), "x");
    fs::permissions(C() / "data", fs::perms(0755));
  }
}

}  // namespace
