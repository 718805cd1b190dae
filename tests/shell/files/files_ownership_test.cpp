// Files writes only the files it is meant to write: never through a
// symbolic link or into a file's other hard links, with the permission
// bits a new or an old file should have; it removes only its own
// temporary files, and only those of runs that are gone.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/files/files.h"
#include "support/scoped_umask.h"
#include "support/temp_drive.h"

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class FilesOwnershipTest : public testing::Test {
 protected:
  FilesOwnershipTest() {
    dir().MakeDirectory("c/elm");
    dir().MakeDirectory("elsewhere");
  }
  ScopedTempDir& dir() { return drives_.Dir(); }
  std::string Host(std::string_view relative) { return dir().HostPath(relative); }

  // Writes `lines` to `name` through slot 3.
  void Write(std::string_view name, const std::vector<std::string>& lines) {
    Files files(host_, drives_.Drives());
    files.CreateForWriting(name, 3);
    for (const std::string& line : lines) files.WriteLine(3, line);
    files.CloseSlot(3);
  }

  TempDrive drives_;
  HostFileSystem host_;
  ScopedUmask umask_{022};
};

}  // namespace

TEST_F(FilesOwnershipTest, LinksAndOtherNamesKeepTheirBytes) {
  // Each case puts something at c/elm/3.elm (or 3.ELM) and a victim file
  // elsewhere/victim; writing c:\elm\3.elm makes a regular file of one name
  // there and leaves the victim as it was.
  struct Row {
    const char* what;
    std::string victim;       // bytes of elsewhere/victim ("" for none)
    mode_t victim_mode;
    const char* kind;         // "symlink", "dangling", "hardlink"
    const char* entry;        // the name in c/elm
    std::vector<std::string> lines;
    mode_t expected_mode;     // of the file written
  } rows[] = {
      {"symbolic link to a file of the same size", "old\r\n", 0644, "symlink", "3.elm", {"new"},
       0644},
      {"symbolic link to a set-uid file of another size", "old old\r\n", 04755, "symlink", "3.elm",
       {"new"}, 0644},
      {"symbolic link in another case", "old\r\n", 0600, "symlink", "3.ELM", {"new"}, 0644},
      {"symbolic link, content emptied", "old\r\n", 0644, "symlink", "3.elm", {}, 0644},
      {"dangling symbolic link", "", 0, "dangling", "3.elm", {"new"}, 0644},
      {"hard link, same size", "old\r\n", 0640, "hardlink", "3.elm", {"new"}, 0640},
      {"hard link, another size", "old old\r\n", 0600, "hardlink", "3.elm", {"new"}, 0600},
      {"hard link, set-uid and sticky bits", "old\r\n", 07755, "hardlink", "3.elm", {"new"},
       0755},
      {"hard link, content emptied", "old\r\n", 0644, "hardlink", "3.elm", {}, 0644},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir().RemoveTree("c/elm");
    dir().RemoveTree("elsewhere");
    dir().MakeDirectory("c/elm");
    dir().MakeDirectory("elsewhere");
    const std::string victim = Host("elsewhere/victim");
    const std::string entry = Host(std::string("c/elm/") + row.entry);
    if (!row.victim.empty()) {
      dir().WriteFile("elsewhere/victim", row.victim);
      ASSERT_EQ(::chmod(victim.c_str(), row.victim_mode), 0);
    }
    if (std::string(row.kind) == "hardlink") {
      ASSERT_EQ(::link(victim.c_str(), entry.c_str()), 0);
    } else {
      ASSERT_EQ(::symlink(row.victim.empty() ? "../../elsewhere/nothing" : "../../elsewhere/victim",
                          entry.c_str()),
                0);
    }

    Write("c:\\elm\\3.elm", row.lines);

    std::string expected;
    for (const std::string& line : row.lines) expected += line + "\r\n";
    EXPECT_THAT(dir().List("c/elm"), testing::ElementsAre(row.entry));
    EXPECT_EQ(fs::symlink_status(entry).type(), fs::file_type::regular);
    EXPECT_EQ(fs::hard_link_count(entry), 1u);
    EXPECT_EQ(dir().ReadFile(std::string("c/elm/") + row.entry), expected);
    EXPECT_EQ(ModeOf(entry) & 07777, row.expected_mode);
    if (row.victim.empty()) {
      EXPECT_THAT(dir().List("elsewhere"), testing::ElementsAre());
    } else {
      EXPECT_EQ(dir().ReadFile("elsewhere/victim"), row.victim);
      EXPECT_EQ(ModeOf(victim) & 07777, row.victim_mode);
      EXPECT_THAT(dir().List("elsewhere"), testing::ElementsAre("victim"));
    }
  }
}

TEST_F(FilesOwnershipTest, NewAndReplacedFilesGetTheUsualBits) {
  struct Row {
    const char* what;
    std::optional<mode_t> before;  // mode of an old 3.elm, none for a new file
    std::string old_content;
    mode_t mask;
    mode_t expected;
  } rows[] = {
      {"new file, umask 022", std::nullopt, "", 022, 0644},
      {"new file, umask 077", std::nullopt, "", 077, 0600},
      {"new file, umask 002", std::nullopt, "", 002, 0664},
      // Same size: rewritten in place, its bits untouched.
      {"same size keeps its bits", 0604, "old\r\n", 022, 0604},
      // Another size: a replacement with the old bits, less set-uid,
      // set-gid and sticky, whatever the umask.
      {"another size keeps its bits", 0664, "old old\r\n", 077, 0664},
      {"another size drops set-uid and set-gid", 06755, "old old\r\n", 022, 0755},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir().RemoveTree("c/elm");
    dir().MakeDirectory("c/elm");
    const std::string path = Host("c/elm/3.elm");
    if (row.before) {
      dir().WriteFile("c/elm/3.elm", row.old_content);
      ASSERT_EQ(::chmod(path.c_str(), *row.before), 0);
    }
    ScopedUmask mask(row.mask);
    Write("c:\\elm\\3.elm", {"new"});
    EXPECT_EQ(dir().ReadFile("c/elm/3.elm"), "new\r\n");
    EXPECT_EQ(ModeOf(path) & 07777, row.expected);
  }
}

// A run killed while it replaced a file leaves its temporary file behind;
// the next run that writes into that folder removes it once its process is
// gone, and never anything else.
TEST_F(FilesOwnershipTest, TemporariesOfKilledRunsGoAndNothingElse) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  const std::string live = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  const std::vector<std::string> kept = {
      ".vantrel-" + live + "-1.tmp",          // its writer still runs
      ".vantrel-" + self + "-7.tmp",          // this very process
      ".vantrel-" + dead + "-1.tmp.bak",      // names of a similar form
      ".vantrel-" + dead + "-1.TMP",
      ".Vantrel-" + dead + "-1.tmp",
      "vantrel-" + dead + "-1.tmp",
      ".vantrel-" + dead + "-.tmp",
      ".vantrel-" + dead + "-1x.tmp",
      ".vantrel--1.tmp",
      "3.elm",
  };
  struct Row {
    const char* what;
    const char* name;  // written by the next run
    bool probe;
  } rows[] = {
      {"a new file", "c:\\elm\\4.elm", false},
      {"a file rewritten in place", "c:\\elm\\3.elm", false},
      {"a probe", "c:\\elm\\test.temp", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir().RemoveTree("c/elm");
    dir().MakeDirectory("c/elm");
    dir().WriteFile("c/elm/.vantrel-" + dead + "-1.tmp", "left by a killed run");
    dir().WriteFile("c/elm/.vantrel-" + dead + "-22.tmp", "");
    for (const std::string& name : kept) dir().WriteFile("c/elm/" + name, "new\r\n");
    // A link of the form is no file of ours to remove, nor is what it
    // points to.
    dir().WriteFile("elsewhere/victim", "the user's own");
    ASSERT_EQ(::symlink(Host("elsewhere/victim").c_str(),
                        Host("c/elm/.vantrel-" + dead + "-3.tmp").c_str()),
              0);

    Files files(host_, drives_.Drives());
    if (row.probe) {
      files.DeleteFile("c:\\elm\\" + files.CreateProbe(row.name, 2));
    } else {
      files.CreateForWriting(row.name, 3);
      files.WriteLine(3, "new");
      files.CloseSlot(3);
    }

    std::vector<std::string> expected = kept;
    expected.push_back(".vantrel-" + dead + "-3.tmp");
    if (!row.probe && std::string(row.name) == "c:\\elm\\4.elm") expected.push_back("4.elm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir().List("c/elm"), expected);
    EXPECT_EQ(dir().ReadFile("elsewhere/victim"), "the user's own");
  }
}

// The settings file may be a link on purpose (a dotfile manager's): it is
// written where the link points, whole, whatever the new size, and the
// link stays as it is.
TEST_F(FilesOwnershipTest, TheSettingsFileIsWrittenThroughItsLink) {
  struct Row {
    const char* what;
    const char* link_text;           // the link at c/Quimbel.ini
    const char* second_link;         // a link elsewhere/second -> ... when set
    std::optional<std::string> old;  // elsewhere/dotfiles/Quimbel.ini before
    mode_t old_mode;
    std::vector<std::string> lines;
  } rows[] = {
      {"same size", "../elsewhere/dotfiles/Quimbel.ini", nullptr, "c:\r\nc:\r\n", 0600,
       {"d:", "d:"}},
      {"longer", "../elsewhere/dotfiles/Quimbel.ini", nullptr, "c:\r\nc:\r\n", 0640,
       {"c:\\data", "c:\\elm"}},
      {"shorter", "../elsewhere/dotfiles/Quimbel.ini", nullptr, "c:\\data\r\nc:\\elm\r\n", 0600,
       {"c:", "c:"}},
      {"absolute link", "", nullptr, "c:\r\nc:\r\n", 0644, {"c:\\data", "c:\\elm"}},
      {"a chain of two links", "../elsewhere/second", "dotfiles/Quimbel.ini", "c:\r\nc:\r\n",
       0644, {"c:\\data", "c:\\elm"}},
      {"a link to a file not made yet", "../elsewhere/dotfiles/Quimbel.ini", nullptr,
       std::nullopt, 0, {"c:\\data", "c:\\elm"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir().RemoveTree("elsewhere");
    dir().RemoveTree("c/Quimbel.ini");
    dir().MakeDirectory("elsewhere/dotfiles");
    const std::string target = Host("elsewhere/dotfiles/Quimbel.ini");
    if (row.old) {
      dir().WriteFile("elsewhere/dotfiles/Quimbel.ini", *row.old);
      ASSERT_EQ(::chmod(target.c_str(), row.old_mode), 0);
    }
    const std::string link_text = *row.link_text ? row.link_text : target;
    ASSERT_EQ(::symlink(link_text.c_str(), Host("c/Quimbel.ini").c_str()), 0);
    if (row.second_link) {
      ASSERT_EQ(::symlink(row.second_link, Host("elsewhere/second").c_str()), 0);
    }

    Files files(host_, drives_.Drives());
    files.CreateForWriting("c:\\Quimbel.ini", 2, Files::Links::kFollow);
    for (const std::string& line : row.lines) files.WriteLine(2, line);
    files.CloseSlot(2);

    std::string expected;
    for (const std::string& line : row.lines) expected += line + "\r\n";
    EXPECT_EQ(dir().ReadFile("elsewhere/dotfiles/Quimbel.ini"), expected);
    EXPECT_EQ(fs::read_symlink(Host("c/Quimbel.ini")).string(), link_text);
    EXPECT_EQ(ModeOf(target) & 07777, row.old ? row.old_mode : 0644);
    EXPECT_THAT(dir().List("elsewhere/dotfiles"), testing::ElementsAre("Quimbel.ini"));
    EXPECT_THAT(dir().List("c"), testing::ElementsAre("Quimbel.ini", "elm"));
  }
}
