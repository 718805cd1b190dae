/*
 * Runs `Files` against real files in a temporary directory and checks two results: the number it
 * raises and what is left on disk. Tables of rows supply most cases, and the helpers
 * `MatchesWildcard`, `NameSet` and `DirectoryNames` are also tested alone. A slot is opened or
 * created, read or written, then closed, and written content counts as committed at the close.
 * `FaultyFileSystem` wraps the real file system where a chosen call has to fail or calls are
 * counted. Child processes are used where the test needs a kill, a private mount or another user.
 */
#include "shell/files/files.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/expect_raises.h"
#include "support/faulty_file_system.h"
#include "support/temp_drive.h"
#include "textconv/error_code.h"

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Drives C and D with directories, E set but empty, F whose directory is
// missing (an unplugged medium), G unset.
class FilesTest : public testing::Test {
 protected:
  FilesTest()
      : drives_({{"VANTREL_DRIVE_C", "c"},
                 {"VANTREL_DRIVE_D", "d"},
                 {"VANTREL_DRIVE_E", ""},
                 {"VANTREL_DRIVE_F", "f"}}) {
    // The variable for F stays set while its folder goes, which keeps two failures apart: `f:\x`
    // raises 71, while the empty E and the unset G both raise 68.
    dir().RemoveTree("f");
  }

  ScopedTempDir& dir() { return drives_.Dir(); }
  // Paths given here start with the drive's folder, so `Host("c/x")` is the full host path of what
  // `Files` calls `c:\x`.
  std::string Host(std::string_view relative) { return dir().HostPath(relative); }

  // As members of the fixture, these outlive a `Files` made as a local in a test body, so its
  // destructor can still reach the file system and the folder while it discards open slots.
  TempDrive drives_;
  HostFileSystem host_;
};

}  // namespace

// Parts of a path that exist come back in their case on disk, and parts that don't keep the case
// written: `D:\ELM\New.Elm` gives `d/elm/New.Elm`. A missing folder raises nothing here. A `..` at
// the top of a drive has no effect, so `c:\data\..\..\..\data\astorb.dat` goes up once, stays at
// the root twice and comes down into `c/Data`. A name that begins with `/` is a host path, yet a
// backslash still separates its parts.
TEST_F(FilesTest, HostPathResolvesDrivesSeparatorsAndCase) {
  dir().WriteFile("c/Quimbel.ini", "c:\r\nc:\r\n");
  dir().WriteFile("c/Data/ASTORB.DAT", "x");
  dir().MakeDirectory("d/elm");
  Files files(host_, drives_.Drives());
  struct Row {
    std::string name;
    std::string expected;  // inside the temporary directory
  } rows[] = {
      {"c:\\Quimbel.ini", "c/Quimbel.ini"},
      {"C:\\QUIMBEL.INI", "c/Quimbel.ini"},
      {"c:quimbel.ini", "c/Quimbel.ini"},
      {"\\Quimbel.ini", "c/Quimbel.ini"},
      {"quimbel.ini", "c/Quimbel.ini"},
      {"c:\\data\\astorb.dat", "c/Data/ASTORB.DAT"},
      {"c:/DATA/Astorb.Dat", "c/Data/ASTORB.DAT"},
      {"c:\\\\data\\\\astorb.dat", "c/Data/ASTORB.DAT"},
      {"c:\\..\\..\\Quimbel.ini", "c/Quimbel.ini"},
      {"c:\\data\\..\\data\\.\\astorb.dat", "c/Data/ASTORB.DAT"},
      {"c:\\data\\..\\..\\..\\data\\astorb.dat", "c/Data/ASTORB.DAT"},
      {"d:\\elm\\3.elm", "d/elm/3.elm"},
      {"D:\\ELM\\New.Elm", "d/elm/New.Elm"},
      {"c:\\nodir\\x.txt", "c/nodir/x.txt"},
      {"c:\\data", "c/Data"},
      {"c:", "c"},
      {"c:\\data\\", "c/Data"},
      {Host("c") + "/data\\astorb.dat", "c/Data/ASTORB.DAT"},
      {Host("c") + "/../c/Quimbel.ini", "c/Quimbel.ini"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(files.HostPath(row.name), Host(row.expected));
  }
}

TEST_F(FilesTest, NamesThatNameNoUsableDriveRaise) {
  Files files(host_, drives_.Drives());
  // The last row passes its length, 6, because the string holds a NUL: built from the bare literal
  // it would end at `c:\a`, a name with nothing wrong in it.
  struct Row {
    std::string name;
    int code;
  } rows[] = {
      {"e:\\x", 68},
      {"g:x", 68},
      {"f:\\x", 71},
      {"f:", 71},
      {std::string("c:\\a\0b", 6), 64},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The five calls share one way of resolving a name as far as a caller can tell, so a bad drive
    // gives the same number whichever is used. The write goes to a name below the row's, so that
    // `f:` becomes `f:\y`, and still fails on the drive.
    EXPECT_RAISES(files.HostPath(row.name), row.code);
    EXPECT_RAISES(files.LookUpFile(row.name), row.code);
    EXPECT_RAISES(files.OpenForReading(row.name, 1), row.code);
    EXPECT_RAISES(files.CreateForWriting(row.name + "\\y", 3), row.code);
    EXPECT_RAISES(files.DeleteFile(row.name), row.code);
  }
}

// Needs a host file system that tells letter case apart, since the two files differ in nothing
// else. An exact match is taken first. Failing that, byte order decides: the names part at their
// second letter, and `S` sorts before `s`, so `astorb.dat` finds `ASTORB.DAT`.
TEST_F(FilesTest, ExactCaseWinsAmongCaseVariants) {
  dir().WriteFile("c/ASTORB.DAT", "upper");
  dir().WriteFile("c/Astorb.dat", "mixed");
  Files files(host_, drives_.Drives());
  struct Row {
    const char* name;
    const char* expected;
  } rows[] = {
      {"c:\\Astorb.dat", "Astorb.dat"},
      {"c:\\ASTORB.DAT", "ASTORB.DAT"},
      {"c:\\astorb.dat", "ASTORB.DAT"},  // no exact match: first in byte order
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(files.LookUpFile(row.name), row.expected);
    EXPECT_EQ(files.HostPath(row.name), Host("c/") + row.expected);
  }
}

// A pattern has to cover the whole name, ignoring case, and `?` stands for exactly one character.
// A final `.*` also matches a name without a dot, which is why `*.*` and `Q*.*` both accept
// `Quimbel`. In `a*b*c` against `aXbYbZc` the second star has to run past the later `b` to reach
// the `c`.
TEST(MatchesWildcard, Table) {
  struct Row {
    const char* pattern;
    const char* name;
    bool matches;
  } rows[] = {
      {"*.elm", "3.elm", true},
      {"*.ELM", "3.elm", true},
      {"*.elm", "3.elm.tmp", false},
      {"?.elm", "3.elm", true},
      {"?.elm", "12.elm", false},
      {"??.elm", "1.elm", false},
      {"*", "anything", true},
      {"*", "", true},
      {"*.*", "Quimbel.ini", true},
      {"*.*", "Quimbel", true},
      {"Q*.*", "Quimbel", true},
      {"q*.i?i", "Quimbel.ini", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"test.tmp", "TEST.TMP", true},
      {"test.tmp", "test.tm", false},
      {"astorb.dat", "astorb.dat.gz", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.pattern << " / " << row.name);
    EXPECT_EQ(MatchesWildcard(row.pattern, row.name), row.matches);
  }
}

// Applies the same random steps to `NameSet` and to a `std::set` and compares them as it goes. The
// seeds are fixed and `std::mt19937` yields the same sequence everywhere, so a failure comes back
// on the next run.
TEST(NameSet, AgreesWithStdSet) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    NameSet names;
    std::set<std::string> oracle;
    for (int step = 0; step < 20000; ++step) {
      // Few distinct names, so that inserts, erases and lookups collide.
      std::string name = std::to_string(random() % 3000) + ".elm";
      switch (random() % 3) {
        case 0:
          // `Insert` tells whether the name was new, as the `second` of `std::set::insert` does,
          // so a duplicate has to give false.
          ASSERT_EQ(names.Insert(name), oracle.insert(name).second) << name;
          break;
        case 1:
          names.Erase(name);
          oracle.erase(name);
          break;
        default:
          ASSERT_EQ(names.Contains(name), oracle.count(name) == 1) << name;
      }
      // Comparing sizes after each step shows a wrong insert or erase at the step that made it,
      // including an erase of a name that was not there.
      ASSERT_EQ(names.Size(), oracle.size());
    }
    // The random names end in `.elm`, so the empty name cannot be in the set yet. It must then
    // behave like any other name: absent, inserted as new, found.
    EXPECT_FALSE(names.Contains(""));
    EXPECT_TRUE(names.Insert(""));
    EXPECT_TRUE(names.Contains(""));
  }
}

// `Find` prefers the exact name and otherwise takes the variant first in byte order. `X.txt` has
// no exact match, and `x.TXT` sorts before `x.txt`, so it gives `x.TXT`.
TEST(DirectoryNames, FindsNamesWhateverTheirCase) {
  DirectoryNames names;
  for (const char* name : {"3.elm", "ASTORB.DAT", "Astorb.dat", "Quimbel.ini", "x.TXT", "x.txt"}) {
    names.Add(name);
  }
  names.Add("x.TXT");  // twice is once
  struct Row {
    const char* name;
    const char* found;  // nullptr: none
  } rows[] = {
      {"3.elm", "3.elm"},
      {"3.ELM", "3.elm"},
      {"astorb.dat", "ASTORB.DAT"},
      {"Astorb.dat", "Astorb.dat"},
      {"ASTORB.DAT", "ASTORB.DAT"},
      {"quimbel.INI", "Quimbel.ini"},
      {"X.txt", "x.TXT"},
      {"x.txt", "x.txt"},
      {"4.elm", nullptr},
      {"astorb.da", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string actual;
    EXPECT_EQ(names.Find(row.name, actual), row.found != nullptr);
    if (row.found != nullptr) {
      EXPECT_EQ(actual, row.found);
    }
  }
  // `Remove` takes out one exact name, and its case variants stay findable. With `ASTORB.DAT`
  // gone, `astorb.dat` finds `Astorb.dat`, and it finds nothing once that is removed too.
  names.Remove("ASTORB.DAT");
  names.Remove("x.txt");
  names.Remove("3.elm");
  std::string actual;
  EXPECT_TRUE(names.Find("astorb.dat", actual));
  EXPECT_EQ(actual, "Astorb.dat");
  EXPECT_TRUE(names.Find("x.txt", actual));
  EXPECT_EQ(actual, "x.TXT");
  EXPECT_FALSE(names.Find("3.elm", actual));
  names.Remove("Astorb.dat");
  EXPECT_FALSE(names.Find("astorb.dat", actual));
}

// The result is the bare name as it stands on disk, or an empty string when nothing matches. A
// missing folder, or a plain file used as a folder, also gives the empty string, where
// `OpenForReading` would raise 76. Among several matches the first in byte order wins, `A.ELM`
// before `b.elm`. `.hidden.elm` would sort earlier still, but a name with a leading dot is matched
// only by a pattern that has the dot too, such as `.h*`.
TEST_F(FilesTest, LookUpFileGivesTheFirstRegularFileThatMatches) {
  dir().WriteFile("c/dir/b.elm", "");
  dir().WriteFile("c/dir/A.ELM", "");
  dir().WriteFile("c/dir/c.txt", "");
  dir().WriteFile("c/dir/.hidden.elm", "");
  dir().MakeDirectory("c/dir/z.elm");
  dir().WriteFile("c/Quimbel.ini", "");
  Files files(host_, drives_.Drives());
  struct Row {
    const char* name;
    const char* expected;
  } rows[] = {
      {"c:\\dir\\*.elm", "A.ELM"},
      {"c:\\dir\\*", "A.ELM"},
      {"c:\\dir\\?.TXT", "c.txt"},
      {"c:\\dir\\B.ELM", "b.elm"},
      {"c:\\DIR\\b.elm", "b.elm"},
      {"c:\\dir\\.h*", ".hidden.elm"},
      {"c:\\dir\\z.elm", ""},  // a directory is not a normal file
      {"c:\\dir\\z*", ""},
      {"c:\\dir\\*.dat", ""},
      {"c:\\dir", ""},
      {"c:\\nodir\\*.elm", ""},
      {"c:\\nodir\\x", ""},
      {"c:\\Quimbel.ini", "Quimbel.ini"},
      {"c:\\quimbel.ini", "Quimbel.ini"},
      {"c:\\Quimbel.ini\\x", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(files.LookUpFile(row.name), row.expected);
  }
}

TEST_F(FilesTest, SelectDrive) {
  struct Row {
    const char* text;
    char drive;  // current drive afterwards (it starts at C)
    // 0 stands for a call that raises nothing, here and in the other tables.
    int code;
  } rows[] = {
      {"c:\\data", 'C', 0},
      {"", 'C', 0},
      {"d", 'D', 0},
      {"d:\\elm", 'D', 0},
      {"data\\orbits", 'D', 0},  // only the first letter counts
      {"/home/me/astro", 'C', 0},
      {"f:\\unplugged", 'F', 0},  // the medium is looked at on first use
      {"\\data", 'C', 5},
      {".\\data", 'C', 5},
      {"1:", 'C', 5},
      {"e:", 'C', 68},
      {"g:\\x", 'C', 68},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A new `Files` for each row puts the current drive back to C, so the rows do not depend on
    // their order. Rows that raise must leave it at C. An empty E is refused at once, while F is
    // accepted although its folder is missing.
    Files files(host_, drives_.Drives());
    EXPECT_RAISES(files.SelectDrive(row.text), row.code);
    EXPECT_EQ(files.CurrentDrive(), row.drive);
  }
}

// `SelectDrive` keeps the drive and not the folder: after `d:\elm`, the name `elm\1.elm` is still
// found from the root of D. Were `elm` the current folder, it would mean `d:\elm\elm\1.elm` and
// find nothing.
TEST_F(FilesTest, NamesWithoutADriveFollowTheCurrentDrive) {
  dir().WriteFile("d/elm/1.elm", "one");
  Files files(host_, drives_.Drives());
  files.SelectDrive("d:\\elm");
  EXPECT_EQ(files.LookUpFile("\\elm\\1.elm"), "1.elm");
  EXPECT_EQ(files.LookUpFile("elm\\1.elm"), "1.elm");
  EXPECT_EQ(files.LookUpFile("c:\\elm\\1.elm"), "");
  files.SelectDrive("f:");
  EXPECT_RAISES(files.LookUpFile("x"), 71);
}

// Commas and line ends separate values, and blanks, tabs and empty lines before a value are
// skipped. So `a,,b` holds an empty value between its commas, but in `a,` CR LF `b` the line end
// after the comma is skipped and makes none. Quotes keep blanks, commas and line ends. Text right
// after a closing quote starts a value of its own: `"q"rest,x` gives `q`, `rest` and `x`.
TEST_F(FilesTest, ReadValueFollowsTheValueRule) {
  struct Row {
    const char* what;
    std::string content;
    std::vector<std::string> values;  // then 62
  } rows[] = {
      {"two values on one line", "c:\\data,d:\\out\r\n", {"c:\\data", "d:\\out"}},
      {"the settings file", "c:\\data\r\nd:\\elm\r\n", {"c:\\data", "d:\\elm"}},
      {"only one line", "c:\\data\r\n", {"c:\\data"}},
      {"no line end at the end", "c:", {"c:"}},
      {"quoted comma", "\"a,b\"\r\nnext\r\n", {"a,b", "next"}},
      {"CR only", "one\rtwo\rthree", {"one", "two", "three"}},
      {"LF only", "one\ntwo\n", {"one", "two"}},
      {"blanks around", "  lead  ,  x  \r\n", {"lead", "x"}},
      {"tab inside kept", "a\tb\r\n", {"a\tb"}},
      {"leading tabs and empty lines", "\t\n\r\n\rvalue", {"value"}},
      {"quoted across lines", "\"across\r\nlines\" , tail", {"across\r\nlines", "tail"}},
      {"quoted keeps blanks", "\"  x  \"", {"  x  "}},
      {"unterminated quote", "\"unterminated", {"unterminated"}},
      {"empty value between commas", "a,,b", {"a", "", "b"}},
      {"text after a closing quote", "\"q\"rest,x", {"q", "rest", "x"}},
      {"comma then line end", "a,\r\nb", {"a", "b"}},
      {"binary bytes", std::string("\x01\x00\xff\x1a,z", 6),
       {std::string("\x01\x00\xff\x1a", 4), "z"}},
      {"empty file", "", {}},
      {"only blanks and line ends", "   \r\n  \r\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir().WriteFile("c/values.txt", row.content);
    Files files(host_, drives_.Drives());
    files.OpenForReading("c:\\values.txt", 2);
    std::vector<std::string> values;
    int code = 0;
    // The limit of 10 is above the longest row and ends the loop even if `ReadValue` never raised.
    // A call that raises does so before `push_back` runs, so the end of the file adds no value to
    // the list.
    while (code == 0 && values.size() < 10) {
      code = ErrorNumber(CodeRaisedBy([&] { values.push_back(files.ReadValue(2)); }));
    }
    EXPECT_THAT(values, ElementsAreArray(row.values));
    EXPECT_EQ(code, 62);
    // Reading on after the end raises 62 again, so a caller may repeat the call without changing
    // the outcome.
    EXPECT_RAISES(files.ReadValue(2), 62);
  }
}

// A value of 100000 bytes must come back whole, and the second read shows that the position after
// it is still right.
TEST_F(FilesTest, ReadValueCopesWithALongLine) {
  std::string line(100000, 'x');
  dir().WriteFile("c/long.txt", line + ",y\r\n");
  Files files(host_, drives_.Drives());
  files.OpenForReading("c:\\long.txt", 1);
  EXPECT_EQ(files.ReadValue(1), line);
  EXPECT_EQ(files.ReadValue(1), "y");
}

// A slot never opened, a number out of range (0 and 16), a slot already closed and a slot open for
// writing all give 52, so the number alone does not tell a caller which it was.
TEST_F(FilesTest, ReadValueNeedsASlotOpenForReading) {
  dir().WriteFile("c/values.txt", "a\r\n");
  Files files(host_, drives_.Drives());
  EXPECT_RAISES(files.ReadValue(2), 52);
  files.OpenForReading("c:\\values.txt", 2);
  EXPECT_RAISES(files.ReadValue(0), 52);
  EXPECT_RAISES(files.ReadValue(16), 52);
  files.CloseSlot(2);
  EXPECT_RAISES(files.ReadValue(2), 52);
  files.CreateForWriting("c:\\out.txt", 3);
  EXPECT_RAISES(files.ReadValue(3), 52);
}

// A missing file in a folder that exists gives 53. A missing folder gives 76, and so does a plain
// file used as one. A folder named as the file gives 75, with or without a final backslash.
TEST_F(FilesTest, OpenForReadingFailures) {
  dir().WriteFile("c/Quimbel.ini", "x");
  dir().MakeDirectory("c/sub");
  Files files(host_, drives_.Drives());
  struct Row {
    const char* name;
    int slot;
    int code;
  } rows[] = {
      {"c:\\QUIMBEL.INI", 2, 0},
      {"c:\\missing.ini", 2, 53},
      {"c:\\nodir\\x.ini", 2, 76},
      {"c:\\Quimbel.ini\\x", 2, 76},
      {"c:\\sub", 2, 75},
      {"c:\\sub\\", 2, 75},
      {"c:\\Quimbel.ini", 0, 52},
      {"c:\\Quimbel.ini", 16, 52},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_RAISES(files.OpenForReading(row.name, row.slot), row.code);
    // A file that failed to open is not open.
    if (row.slot == 2) {
      // In the row that opens, this reads the `x` of the file and raises nothing. In the others
      // slot 2 must still be closed.
      EXPECT_RAISES(files.ReadValue(2), row.code == 0 ? 0 : 52);
    }
    // The first row leaves slot 2 open. Without this the next row would not start from a closed
    // slot, and its check for 52 could be met by the wrong file.
    files.CloseAll();
  }
}

// `WriteLine` ends each line with CR LF, and that counts towards the size: `old` and `new` both
// make 5 bytes, the case rewritten in place. An existing file keeps its name on disk, so writing
// `3.elm` over `3.ELM` changes the content alone.
TEST_F(FilesTest, WritingReplacesWholeFiles) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> before;  // in c/elm
    const char* name;
    std::vector<std::string> lines;
    std::map<std::string, std::string> after;  // all of c/elm
  } rows[] = {
      {"new file in the case written", {}, "c:\\elm\\New.Elm", {"line1", "line2"},
       {{"New.Elm", "line1\r\nline2\r\n"}}},
      {"no lines", {}, "c:\\elm\\empty", {}, {{"empty", ""}}},
      {"longer than before", {{"3.elm", "old\r\n"}}, "c:\\elm\\3.elm", {"new longer"},
       {{"3.elm", "new longer\r\n"}}},
      {"shorter than before", {{"3.elm", "old old old\r\n"}}, "c:\\elm\\3.elm", {"new"},
       {{"3.elm", "new\r\n"}}},
      {"same size, in place", {{"3.elm", "old\r\n"}}, "c:\\elm\\3.elm", {"new"},
       {{"3.elm", "new\r\n"}}},
      {"existing file in another case", {{"3.ELM", "old\r\n"}}, "c:\\elm\\3.elm", {"newer"},
       {{"3.ELM", "newer\r\n"}}},
      {"a probe left by an earlier run is emptied", {{"test.tmp", "leftover"}},
       "c:\\elm\\test.tmp", {}, {{"test.tmp", ""}}},
      {"directory in another case", {{"x", "1"}}, "c:\\ELM\\y", {"2"},
       {{"x", "1"}, {"y", "2\r\n"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir().RemoveTree("c/elm");
    dir().MakeDirectory("c/elm");
    for (const auto& [name, content] : row.before) dir().WriteFile("c/elm/" + name, content);
    Files files(host_, drives_.Drives());
    files.CreateForWriting(row.name, 3);
    for (const std::string& line : row.lines) files.WriteLine(3, line);
    files.CloseSlot(3);
    std::map<std::string, std::string> after;
    // The whole folder is compared, and `List` also gives names with a leading dot, so a temporary
    // file left behind would fail the row.
    for (const std::string& name : dir().List("c/elm")) {
      after[name] = dir().ReadFile("c/elm/" + name);
    }
    EXPECT_EQ(after, row.after);
  }
}

// Creating and closing a slot without writing a line leaves an empty file, even over a leftover
// with content. Deleting it afterwards must leave its neighbour alone.
TEST_F(FilesTest, ProbeFileIsCreatedClosedAndDeleted) {
  dir().MakeDirectory("c/data");
  dir().WriteFile("c/data/test.tmp", "left by an earlier run");
  dir().WriteFile("c/data/astorb.dat", "x");
  Files files(host_, drives_.Drives());
  files.SelectDrive("c:\\data");
  files.CreateForWriting("c:\\data\\test.tmp", 2);
  files.CloseSlot(2);
  EXPECT_EQ(dir().ReadFile("c/data/test.tmp"), "");
  files.DeleteFile("c:\\data\\test.tmp");
  EXPECT_THAT(dir().List("c/data"), ElementsAre("astorb.dat"));

  files.CreateForWriting("c:\\data\\test.temp", 2);
  files.CloseSlot(2);
  files.DeleteFile("c:\\data\\test.temp");
  EXPECT_THAT(dir().List("c/data"), ElementsAre("astorb.dat"));
}

// A target that cannot be written is reported by `CreateForWriting` itself, before a line is
// accepted. The slot stays closed, so a `WriteLine` that follows raises 52 and cannot reach
// another file.
TEST_F(FilesTest, CreateForWritingFailsAtOnce) {
  dir().MakeDirectory("c/sub");
  dir().WriteFile("c/Quimbel.ini", "x");
  Files files(host_, drives_.Drives());
  struct Row {
    const char* name;
    int slot;
    int code;
  } rows[] = {
      {"c:\\nodir\\test.tmp", 2, 76},
      {"c:\\nodir\\deeper\\test.tmp", 2, 76},
      {"c:\\Quimbel.ini\\test.tmp", 2, 76},
      {"c:\\sub", 2, 75},
      {"c:\\SUB", 2, 75},
      {"c:\\", 2, 75},
      {"e:\\test.tmp", 2, 68},
      {"g:\\test.tmp", 2, 68},
      {"f:\\test.tmp", 2, 71},
      {"c:\\x", 0, 52},
      {"c:\\x", 16, 52},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_RAISES(files.CreateForWriting(row.name, row.slot), row.code);
    if (row.slot == 2) {
      EXPECT_RAISES(files.WriteLine(2, "x"), 52);
    }
  }
  // 300 characters exceed the 255 bytes that common Linux file systems allow for one name. The
  // listing after it shows that none of the failed calls made a file.
  std::string long_name = "c:\\" + std::string(300, 'n');
  EXPECT_RAISES(files.CreateForWriting(long_name, 2), 64);
  EXPECT_THAT(dir().List("c"), ElementsAre("Quimbel.ini", "sub"));
}

// Closing is harmless for a slot that is not open, even for a number out of range, so cleanup code
// may call it without checking. Writing to such a slot raises 52, as it does for a slot open for
// reading.
TEST_F(FilesTest, SlotsThatAreNotOpen) {
  Files files(host_, drives_.Drives());
  EXPECT_RAISES(files.WriteLine(3, "x"), 52);
  EXPECT_RAISES(files.CloseSlot(3), 0);
  EXPECT_RAISES(files.CloseSlot(99), 0);
  EXPECT_RAISES(files.CloseAll(), 0);
  dir().WriteFile("c/in.txt", "a");
  files.OpenForReading("c:\\in.txt", 1);
  EXPECT_RAISES(files.WriteLine(1, "x"), 52);
}

// The size of the new content picks the path, and a fault only bites on the path taken. A new file
// goes through `kWrite` and `kClose`. Another size needs a temporary file and `kRename`, the same
// size uses `kWriteAt`, and no lines at all use `kTruncate`. In the row with a short `kWriteAt`
// the close still succeeds with the full new content, since the file is then finished another way.
TEST_F(FilesTest, AFailedWriteLeavesThePreviousFileAndNoTemporary) {
  struct Row {
    const char* what;
    std::optional<std::string> before;  // c/elm/3.elm
    std::vector<std::string> lines;
    std::function<void(FaultyFileSystem&)> fault;
    int code;
    std::string after;  // "<missing>" when there is no file
  } rows[] = {
      {"new file, disk full", std::nullopt, {"line"},
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kWrite, 1, ENOSPC); }, 61, "<missing>"},
      {"new file, short write then disk full", std::nullopt, {"line"},
       [](FaultyFileSystem& fs) { fs.ShortWriteNth(FsCall::kWrite, 1, 2, ENOSPC); }, 61,
       "<missing>"},
      {"new file, close reports an I/O error", std::nullopt, {"line"},
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kClose, 1, EIO); }, 57, "<missing>"},
      {"new file, quota", std::nullopt, {"line"},
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kWrite, 1, EDQUOT); }, 61, "<missing>"},
      {"longer file, disk full", "old\r\n", {"new longer"},
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kWrite, 1, ENOSPC); }, 61, "old\r\n"},
      {"longer file, short write", "old\r\n", {"new longer"},
       [](FaultyFileSystem& fs) { fs.ShortWriteNth(FsCall::kWrite, 1, 3, ENOSPC); }, 61,
       "old\r\n"},
      {"longer file, rename fails", "old\r\n", {"new longer"},
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kRename, 1, EIO); }, 57, "old\r\n"},
      {"longer file, no room for the temporary", "old\r\n", {"new longer"},
       [](FaultyFileSystem& fs) {
         // `ENOSPC` on creation is ambiguous, so `Files` asks for the free space. The test's disk
         // has room, which would give 67. Making that question fail as well gives 61.
         fs.FailNth(FsCall::kCreateNew, 1, ENOSPC);
         fs.FailNth(FsCall::kFreeSpace, 1, EIO);
       },
       61, "old\r\n"},
      {"same size, disk full", "old\r\n", {"new"},
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kWriteAt, 1, ENOSPC); }, 61, "old\r\n"},
      {"same size, I/O error", "old\r\n", {"new"},
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kWriteAt, 1, EIO); }, 57, "old\r\n"},
      {"same size, short write finished another way", "old\r\n", {"new"},
       [](FaultyFileSystem& fs) { fs.ShortWriteNth(FsCall::kWriteAt, 1, 2, ENOSPC); }, 0,
       "new\r\n"},
      {"emptied, truncate fails", "old\r\n", {},
       [](FaultyFileSystem& fs) { fs.FailNth(FsCall::kTruncate, 1, EIO); }, 57, "old\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir().RemoveTree("c/elm");
    dir().MakeDirectory("c/elm");
    if (row.before) dir().WriteFile("c/elm/3.elm", *row.before);
    // A new wrapper for each row keeps a fault that was armed but not reached from striking in a
    // later row.
    FaultyFileSystem fs(host_);
    Files files(fs, drives_.Drives());
    files.CreateForWriting("c:\\elm\\3.elm", 3);
    for (const std::string& line : row.lines) files.WriteLine(3, line);
    // Armed after the lines are written, because the writing is done at the close. For a new file,
    // `CreateForWriting` has already made its `kCreateNew` call by now, while a replacement of
    // another size makes its own during `CloseSlot`.
    row.fault(fs);
    EXPECT_RAISES(files.CloseSlot(3), row.code);
    // `ReadFile` gives `<missing>` for a file that is not there, so one comparison covers both
    // kinds of row.
    EXPECT_EQ(dir().ReadFile("c/elm/3.elm"), row.after);
    std::vector<std::string> expected_names;
    if (row.after != "<missing>") expected_names.push_back("3.elm");
    EXPECT_THAT(dir().List("c/elm"), ElementsAreArray(expected_names));
    // The slot is closed after a failed close.
    EXPECT_RAISES(files.WriteLine(3, "x"), 52);
  }
}

TEST_F(FilesTest, CreateFailuresReportedByTheSystem) {
  dir().MakeDirectory("c/elm");
  struct Row {
    const char* what;
    FsCall call;
    int nth;
    int err;
    // Decides what `ENOSPC` means. While free space can be read and there is some, the folder must
    // be full and the number is 67. When it cannot be read, the disk is taken to be full, 61.
    bool free_space_unknown;
    int code;
  } rows[] = {
      {"access refused", FsCall::kCreateNew, 1, EACCES, false, 75},
      {"read-only file system", FsCall::kCreateNew, 1, EROFS, false, 70},
      {"too many open files", FsCall::kCreateNew, 1, EMFILE, false, 67},
      {"directory full while the disk has room", FsCall::kCreateNew, 1, ENOSPC, false, 67},
      {"disk full", FsCall::kCreateNew, 1, ENOSPC, true, 61},
      {"I/O error", FsCall::kCreateNew, 1, EIO, false, 57},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FaultyFileSystem fs(host_);
    Files files(fs, drives_.Drives());
    // The fault is armed before `CreateForWriting` here, since a new file is created in that call
    // and not at the close.
    fs.FailNth(row.call, row.nth, row.err);
    if (row.free_space_unknown) fs.FailNth(FsCall::kFreeSpace, 1, EIO);
    EXPECT_RAISES(files.CreateForWriting("c:\\elm\\1.elm", 3), row.code);
    EXPECT_RAISES(files.WriteLine(3, "x"), 52);
    EXPECT_THAT(dir().List("c/elm"), ElementsAre());
  }
}

// Without a listing `Files` cannot look for case variants, so it uses the name as given. That has
// to work both for a new file and for one that exists. Two failures are armed so that a second
// attempt at listing, for the second name, fails as well.
TEST_F(FilesTest, ADirectoryThatCannotBeListedTakesNamesAsWritten) {
  dir().WriteFile("c/elm/2.elm", "old\r\n");
  FaultyFileSystem fs(host_);
  Files files(fs, drives_.Drives());
  fs.FailNth(FsCall::kListDirectory, 1, EACCES);
  fs.FailNth(FsCall::kListDirectory, 2, EACCES);
  for (const char* name : {"c:\\elm\\1.elm", "c:\\elm\\2.elm"}) {
    SCOPED_TRACE(name);
    files.CreateForWriting(name, 3);
    files.WriteLine(3, "new");
    files.CloseSlot(3);
  }
  EXPECT_THAT(dir().List("c/elm"), ElementsAre("1.elm", "2.elm"));
  EXPECT_EQ(dir().ReadFile("c/elm/1.elm"), "new\r\n");
  EXPECT_EQ(dir().ReadFile("c/elm/2.elm"), "new\r\n");
}

TEST_F(FilesTest, UncommittedSlotsAreDiscardedOnDestruction) {
  dir().WriteFile("c/elm/old.elm", "old\r\n");
  {
    // The inner block ends the life of `files` before the checks. Its destructor must drop both
    // slots: the new file disappears and the old one keeps its bytes.
    Files files(host_, drives_.Drives());
    files.CreateForWriting("c:\\elm\\new.elm", 3);
    files.WriteLine(3, "never committed");
    files.CreateForWriting("c:\\elm\\old.elm", 2);
    files.WriteLine(2, "never committed");
  }
  EXPECT_THAT(dir().List("c/elm"), ElementsAre("old.elm"));
  EXPECT_EQ(dir().ReadFile("c/elm/old.elm"), "old\r\n");
}

// A failure in one slot must not cost the others their content: slot 3 is still committed after
// slot 2 fails, and the failure is raised afterwards. The second `CloseAll` raises nothing, so the
// failed slot was closed too.
TEST_F(FilesTest, CloseAllCommitsEverySlotAndRaisesTheFirstFailure) {
  dir().MakeDirectory("c/elm");
  FaultyFileSystem fs(host_);
  Files files(fs, drives_.Drives());
  files.CreateForWriting("c:\\elm\\a.elm", 2);
  files.WriteLine(2, "a");
  files.CreateForWriting("c:\\elm\\b.elm", 3);
  files.WriteLine(3, "b");
  fs.FailNth(FsCall::kWrite, 1, ENOSPC);  // slot 2 goes first
  EXPECT_RAISES(files.CloseAll(), 61);
  EXPECT_THAT(dir().List("c/elm"), ElementsAre("b.elm"));
  EXPECT_EQ(dir().ReadFile("c/elm/b.elm"), "b\r\n");
  EXPECT_RAISES(files.CloseAll(), 0);
}

// Pins the cost of a file in system calls, so an added check per file shows up as a failure here.
// The counts are differences between snapshots, because the wrapper keeps adding up.
TEST_F(FilesTest, ManyFilesCostOneCallEachAndOneListing) {
  dir().MakeDirectory("c/elm");
  FaultyFileSystem fs(host_);
  Files files(fs, drives_.Drives());
  auto write = [&](int number) {
    files.CreateForWriting("c:\\elm\\" + std::to_string(number) + ".elm", 3);
    files.WriteLine(3, "0123456789");
    files.CloseSlot(3);
  };
  write(0);  // learns the directory
  struct Counts {
    int create, rewrite, write, write_at, close, info, link_info, list;
    bool operator==(const Counts&) const = default;
  };
  auto counts = [&] {
    return Counts{fs.Calls(FsCall::kCreateNew), fs.Calls(FsCall::kOpenToRewrite),
                  fs.Calls(FsCall::kWrite),     fs.Calls(FsCall::kWriteAt),
                  fs.Calls(FsCall::kClose),     fs.Calls(FsCall::kInfo),
                  fs.Calls(FsCall::kLinkInfo),  fs.Calls(FsCall::kListDirectory)};
  };
  Counts start = counts();
  for (int i = 1; i <= 100; ++i) write(i);
  Counts fresh = counts();
  EXPECT_EQ(fresh.create - start.create, 100);
  EXPECT_EQ(fresh.rewrite - start.rewrite, 0);
  EXPECT_EQ(fresh.write - start.write, 100);
  EXPECT_EQ(fresh.close - start.close, 100);
  EXPECT_EQ(fresh.info - start.info, 0);
  EXPECT_EQ(fresh.link_info - start.link_info, 0);
  // This is the total and not a difference: the one listing was made by `write(0)`, and the 100
  // files after it were added to the remembered names without another.
  EXPECT_EQ(fresh.list, 1);

  // The monthly update: the same files again, rewritten in place.
  Files again(fs, drives_.Drives());
  for (int i = 1; i <= 100; ++i) {
    again.CreateForWriting("c:\\elm\\" + std::to_string(i) + ".elm", 3);
    // The same length as before, 10 digits and CR LF, or 12 bytes. That selects the rewrite in
    // place, one `kOpenToRewrite` and one `kWriteAt` per file; with another length the `create`
    // count would not stay at 0.
    again.WriteLine(3, "9876543210");
    again.CloseSlot(3);
  }
  Counts rewritten = counts();
  EXPECT_EQ(rewritten.rewrite - fresh.rewrite, 100);
  EXPECT_EQ(rewritten.create - fresh.create, 0);
  EXPECT_EQ(rewritten.write_at - fresh.write_at, 100);
  EXPECT_EQ(rewritten.close - fresh.close, 100);
  EXPECT_EQ(rewritten.write - fresh.write, 0);
  // The directory is found (the drive's folder, then elm) and listed once
  // for the run, at its first file, never per file.
  EXPECT_EQ(rewritten.info - fresh.info, 2);
  EXPECT_EQ(rewritten.link_info - fresh.link_info, 0);
  EXPECT_EQ(rewritten.list - fresh.list, 1);
  EXPECT_EQ(dir().ReadFile("c/elm/57.elm"), "9876543210\r\n");
  // Files 0 to 100, with no temporary file among them.
  EXPECT_EQ(dir().List("c/elm").size(), 101u);
}

// `Files` remembers the names in a folder, and its own writes and deletes have to keep that memory
// true. If a deleted name stayed in it, the third write would bring back `5.elm` and not create
// `5.ELM`.
TEST_F(FilesTest, TheListingStaysRightAsFilesComeAndGo) {
  dir().MakeDirectory("c/elm");
  Files files(host_, drives_.Drives());
  auto write = [&](const char* name, const char* line) {
    files.CreateForWriting(name, 3);
    files.WriteLine(3, line);
    files.CloseSlot(3);
  };
  write("c:\\elm\\5.elm", "first");
  write("c:\\elm\\5.ELM", "second");  // the same file
  EXPECT_THAT(dir().List("c/elm"), ElementsAre("5.elm"));
  EXPECT_EQ(dir().ReadFile("c/elm/5.elm"), "second\r\n");
  files.DeleteFile("c:\\elm\\5.elm");
  write("c:\\elm\\5.ELM", "third");  // created anew, in the case written
  EXPECT_THAT(dir().List("c/elm"), ElementsAre("5.ELM"));
  files.DeleteFile("c:\\elm\\*.elm");
  write("c:\\elm\\5.Elm", "fourth");
  EXPECT_THAT(dir().List("c/elm"), ElementsAre("5.Elm"));
  // A file removed behind the program's back is simply created again.
  dir().RemoveTree("c/elm/5.Elm");
  write("c:\\elm\\5.elm", "fifth");
  EXPECT_THAT(dir().List("c/elm"), ElementsAre("5.elm"));
  EXPECT_EQ(dir().ReadFile("c/elm/5.elm"), "fifth\r\n");
  // So is the directory, and the names it held then are forgotten.
  dir().RemoveTree("c/elm");
  EXPECT_RAISES(files.CreateForWriting("c:\\elm\\6.elm", 3), 76);
  // The folder returns with a file in another case. Finding `6.ELM` takes a new listing; with the
  // old names still in use, a second file `6.elm` would appear beside it.
  dir().WriteFile("c/elm/6.ELM", "old");
  write("c:\\elm\\6.elm", "sixth");
  EXPECT_THAT(dir().List("c/elm"), ElementsAre("6.ELM"));
  EXPECT_EQ(dir().ReadFile("c/elm/6.ELM"), "sixth\r\n");
}

// A name that was not found must not be remembered as missing. The same `Files` has to see the
// file once something else has put it there, in whatever case.
TEST_F(FilesTest, AFileCopiedInMeanwhileIsFound) {
  dir().MakeDirectory("c/data");
  Files files(host_, drives_.Drives());
  EXPECT_EQ(files.LookUpFile("c:\\data\\astorb.dat"), "");
  EXPECT_RAISES(files.OpenForReading("c:\\data\\astorb.dat", 1), 53);
  dir().WriteFile("c/data/ASTORB.DAT", "x");
  EXPECT_EQ(files.LookUpFile("c:\\data\\astorb.dat"), "ASTORB.DAT");
  EXPECT_EQ(files.HostPath("c:\\data\\astorb.dat"), Host("c/data/ASTORB.DAT"));
  EXPECT_RAISES(files.OpenForReading("c:\\data\\astorb.dat", 1), 0);
  // Directories too.
  EXPECT_EQ(files.LookUpFile("c:\\OTHER\\QUIMBEL.INI"), "");
  dir().WriteFile("c/Other/Quimbel.ini", "x");
  EXPECT_EQ(files.LookUpFile("c:\\OTHER\\QUIMBEL.INI"), "Quimbel.ini");
}

// A pattern deletes all regular files it matches: `?.*` takes `A.ELM`, `b.elm` and `c.txt`, while
// `z.elm` matches too but is a folder and stays. Hidden names need a pattern with the dot, as in
// `LookUpFile`. Unlike there, no match is an error, 53, and a missing folder 76. A folder given by
// its exact name raises 75.
TEST_F(FilesTest, DeleteFile) {
  struct Row {
    const char* name;
    int code;
    std::vector<std::string> left;  // in c/dir
  } rows[] = {
      {"c:\\dir\\*.elm", 0, {".hidden.elm", "c.txt", "z.elm"}},
      {"c:\\dir\\C.TXT", 0, {".hidden.elm", "A.ELM", "b.elm", "z.elm"}},
      {"c:\\DIR\\?.*", 0, {".hidden.elm", "z.elm"}},
      {"c:\\dir\\*.xyz", 53, {".hidden.elm", "A.ELM", "b.elm", "c.txt", "z.elm"}},
      {"c:\\dir\\none", 53, {".hidden.elm", "A.ELM", "b.elm", "c.txt", "z.elm"}},
      {"c:\\nodir\\x", 76, {".hidden.elm", "A.ELM", "b.elm", "c.txt", "z.elm"}},
      {"c:\\nodir\\*.elm", 76, {".hidden.elm", "A.ELM", "b.elm", "c.txt", "z.elm"}},
      {"c:\\dir\\z.elm", 75, {".hidden.elm", "A.ELM", "b.elm", "c.txt", "z.elm"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir().RemoveTree("c/dir");
    dir().WriteFile("c/dir/b.elm", "");
    dir().WriteFile("c/dir/A.ELM", "");
    dir().WriteFile("c/dir/c.txt", "");
    dir().WriteFile("c/dir/.hidden.elm", "");
    dir().MakeDirectory("c/dir/z.elm");
    Files files(host_, drives_.Drives());
    EXPECT_RAISES(files.DeleteFile(row.name), row.code);
    EXPECT_THAT(dir().List("c/dir"), ElementsAreArray(row.left));
  }
}

TEST_F(FilesTest, DeleteFileRefused) {
  dir().WriteFile("c/Quimbel.ini", "x");
  FaultyFileSystem fs(host_);
  Files files(fs, drives_.Drives());
  fs.FailNth(FsCall::kRemove, 1, EACCES);
  EXPECT_RAISES(files.DeleteFile("c:\\Quimbel.ini"), 75);
  EXPECT_TRUE(dir().Exists("c/Quimbel.ini"));
  // The count begins when the fault is armed: this is the second `kRemove` on `fs`, yet number 1
  // again. `EPERM` has to give the same number as `EACCES`, through a pattern as through a plain
  // name.
  fs.FailNth(FsCall::kRemove, 1, EPERM);
  EXPECT_RAISES(files.DeleteFile("c:\\*.ini"), 75);
  EXPECT_TRUE(dir().Exists("c/Quimbel.ini"));
}

TEST_F(FilesTest, AKilledWriterLeavesNoFileHalfWritten) {
  // Files of two sizes, rewritten with content of the same and of another
  // size, so that both the in-place and the renaming path are cut off.
  constexpr int kCount = 300;
  // Odd numbers get 40 letters here and even ones 10, while the new content goes by threes. File 1
  // has 40 before and after and is rewritten in place. File 2 goes from 10 to 40 and file 3 from
  // 40 to 10, so both are replaced.
  auto old_content = [](int i) {
    return "old " + std::to_string(i) + std::string(i % 2 ? 40 : 10, 'o') + "\r\n";
  };
  auto new_content = [](int i) {
    return "new " + std::to_string(i) + std::string(i % 3 ? 40 : 10, 'n') + "\r\n";
  };
  for (int i = 0; i < kCount; ++i) {
    dir().WriteFile("c/elm/" + std::to_string(i) + ".elm", old_content(i));
  }
  int progress[2];
  ASSERT_EQ(::pipe(progress), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(progress[0]);
    Files files(host_, drives_.Drives());
    for (int i = 0; i < kCount; ++i) {
      std::string line = new_content(i);
      // Cuts off the CR LF, which `WriteLine` adds itself.
      line.resize(line.size() - 2);
      files.CreateForWriting("c:\\elm\\" + std::to_string(i) + ".elm", 3);
      files.WriteLine(3, line);
      files.CloseSlot(3);
      // One byte per closed file tells the parent how far the child has come. `_exit` ends the
      // child without running the fixture's destructor, which would otherwise clean up the folder
      // the parent still uses.
      if (::write(progress[1], "+", 1) != 1) ::_exit(1);
    }
    ::pause();
    ::_exit(0);
  }
  ::close(progress[1]);
  char byte;
  // After 150 bytes, files 0 to 149 are known to be closed, while the child may be anywhere
  // beyond. The parent has closed its own writing end, so if the child dies early `read` returns 0
  // and the assertion fails instead of waiting forever.
  for (int done = 0; done < kCount / 2; ++done) ASSERT_EQ(::read(progress[0], &byte, 1), 1);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(progress[0]);

  // At most one file can be in work at the moment of the kill, so one missing or empty file and
  // one temporary file are allowed. Any other content has to be entirely old or entirely new.
  int damaged = 0;
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    std::string content = dir().ReadFile("c/elm/" + std::to_string(i) + ".elm");
    if (content == "<missing>" || content.empty()) {
      ++damaged;
    } else if (i < kCount / 2) {
      EXPECT_EQ(content, new_content(i));
    } else {
      EXPECT_THAT(content, testing::AnyOf(old_content(i), new_content(i)));
    }
  }
  EXPECT_LE(damaged, 1);
  int temporaries = 0;
  for (const std::string& name : dir().List("c/elm")) temporaries += name.front() == '.';
  EXPECT_LE(temporaries, 1);
}

namespace {

// Runs `op` in a child process (to drop root, or to mount privately) and
// gives back the code it raised, 0 for none; -1 when the child could not
// set itself up.
int CodeInChild(const std::function<bool()>& setup, const std::function<void()>& op) {
  // The child works on its own copy of the test's memory, so `op` may use the fixture by
  // reference, but nothing it changes there reaches the parent. An expectation that failed inside
  // `op` would be lost as well; the exit status is the one result.
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!setup()) ::_exit(255);
    ::_exit(ErrorNumber(CodeRaisedBy(op)));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit status holds 8 bits, and 255 is reserved for a failed setup, so a code has to stay
  // below 255 to come through. A child ended by a signal also gives -1.
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

bool MountReadOnly(const std::string& path) {
  // The order matters. The new namespace comes first, and making its mounts private keeps the
  // later steps from spreading to the rest of the system. Binding the folder onto itself turns it
  // into a mount point, and a second call makes it read-only, since Linux does not apply that flag
  // while binding. The mount goes when the child ends.
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

}  // namespace

TEST_F(FilesTest, ReadOnlyDiskRaises70) {
  dir().WriteFile("d/elm/1.elm", "old\r\n");
  std::string root = drives_.Root('D');
  // A trial run with nothing to do: any result but 0 means that the setup failed, and the test is
  // skipped rather than reported as a wrong code.
  if (CodeInChild([&] { return MountReadOnly(root); }, [] {}) != 0) {
    if (::getuid() != 0) GTEST_SKIP() << "not root: a private read-only mount needs root";
    GTEST_SKIP() << "root, but the kernel refuses it a private mount namespace or a read-only "
                    "bind mount (no CAP_SYS_ADMIN, or a seccomp filter)";
  }
  struct Row {
    const char* name;
    int code;
  } rows[] = {
      {"d:\\elm\\1.elm", 70},
      {"d:\\elm\\2.elm", 70},
      {"d:\\elm\\test.temp", 70},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The mount exists only inside one child, so each row sets it up again. Creation, writing and
    // closing run together, and 70 may come from any of the three.
    EXPECT_EQ(CodeInChild([&] { return MountReadOnly(root); },
                          [&] {
                            Files files(host_, drives_.Drives());
                            files.CreateForWriting(row.name, 3);
                            files.WriteLine(3, "new");
                            files.CloseSlot(3);
                          }),
              row.code);
  }
  EXPECT_EQ(dir().ReadFile("d/elm/1.elm"), "old\r\n");
  EXPECT_THAT(dir().List("d/elm"), ElementsAre("1.elm"));
}

TEST_F(FilesTest, RefusedAccessRaises75) {
  // The file's mode 0444 allows reading, and the folder's 0555 forbids adding or removing names.
  // The folders above get 0755 so that the other user can reach the file at all; otherwise the row
  // that reads it would be refused too.
  dir().WriteFile("c/locked/readonly.elm", "old\r\n");
  dir().MakeDirectory("c/open");
  ::chmod(Host("c/locked/readonly.elm").c_str(), 0444);
  ::chmod(Host("c/locked").c_str(), 0555);
  ::chmod(Host("c").c_str(), 0755);
  ::chmod(Host("").c_str(), 0755);
  // Root passes every permission check: the child drops to an ordinary user.
  auto as_nobody = [] { return ::getuid() != 0 || ::setresuid(65534, 65534, 65534) == 0; };
  // Tries the switch of user once, with no operation. For a user other than root the setup does
  // nothing and succeeds, as the permission bits already apply.
  if (CodeInChild(as_nobody, [] {}) != 0) {
    GTEST_SKIP() << "root, but this machine refuses a switch to user 65534 (setresuid)";
  }
  struct Row {
    const char* what;
    std::function<void(Files&)> op;
    int code;
  } rows[] = {
      {"create over a read-only file",
       [](Files& files) { files.CreateForWriting("c:\\locked\\readonly.elm", 3); }, 75},
      {"create in a read-only directory",
       [](Files& files) { files.CreateForWriting("c:\\locked\\new.elm", 3); }, 75},
      {"delete in a read-only directory",
       [](Files& files) { files.DeleteFile("c:\\locked\\readonly.elm"); }, 75},
      {"read a readable file",
       [](Files& files) { files.OpenForReading("c:\\locked\\readonly.elm", 1); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(CodeInChild(as_nobody,
                          [&] {
                            Files files(host_, drives_.Drives());
                            row.op(files);
                          }),
              row.code);
  }
  EXPECT_EQ(dir().ReadFile("c/locked/readonly.elm"), "old\r\n");
}

// "~" and "~/..." are host paths in the home folder; without a home folder
// they name no folder (76). Any other '~' is a name like any other.
TEST(FilesHome, NamesInTheHomeFolder) {
  TempDrive drives({{"VANTREL_DRIVE_C", "c"}, {"VANTREL_DRIVE_D", "d"}, {"HOME", "home"}});
  drives.Dir().WriteFile("home/Astro/ASTORB.DAT", "x");
  drives.Dir().WriteFile("c/~data/x", "y");
  HostFileSystem host;
  Files files(host, drives.Drives());
  // Makes D the current drive, so the rows also show that a name beginning with `~` does not
  // depend on it.
  files.SelectDrive("d:");
  const std::string home = drives.Dir().HostPath("home");
  struct Row {
    const char* name;
    std::string expected;
  } rows[] = {
      {"~", home},
      {"~/astro/astorb.dat", home + "/Astro/ASTORB.DAT"},
      {"~\\astro\\astorb.dat", home + "/Astro/ASTORB.DAT"},
      {"~/astro/../astro/new.elm", home + "/Astro/new.elm"},
      {"c:~data\\x", drives.Dir().HostPath("c/~data/x")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(files.HostPath(row.name), row.expected);
  }
  EXPECT_EQ(files.LookUpFile("~/astro/astorb.dat"), "ASTORB.DAT");
  // Like a path that begins with `/`, this is accepted and leaves the drive alone. `~data` is
  // neither a home path nor a drive letter and raises 5.
  files.SelectDrive("~/astro");
  EXPECT_EQ(files.CurrentDrive(), 'D');
  EXPECT_RAISES(files.SelectDrive("~data"), 5);

  TempDrive homeless;
  Files without(host, homeless.Drives());
  EXPECT_RAISES(without.HostPath("~/astro"), 76);
  EXPECT_RAISES(without.CheckDirectory("~"), 76);
}

// The command line's paths are host paths resolved once: only '/'
// separates, so a '\' is part of a folder's name and the file goes into
// that folder, not into one the backslash would make of it. Letter case is
// still found.
TEST_F(FilesTest, HostPathsAreTakenAsTheyStand) {
  // The literal `x\\y` is one folder name of three characters. Both folders exist, so if the
  // backslash were taken as a separator the file would land in `x/y` without an error, and the
  // check on `x/y/1.elm` would show it.
  dir().MakeDirectory("x\\y");
  dir().MakeDirectory("x/y");
  dir().WriteFile("x\\y/Astorb.Dat", "db");
  Files files(host_, drives_.Drives());
  const Files::OpenedForReading opened =
      files.OpenHostPathOutsideSlots(Host("x\\y") + "/ASTORB.DAT");
  EXPECT_EQ(opened.path, Host("x\\y") + "/Astorb.Dat");
  // The file was opened outside the slots, so `CloseAll` and the destructor are not relied on for
  // it: the caller closes it through `System()`.
  files.System().Close(opened.file);
  files.CreateForWritingAtHostPath(Host("x\\y") + "/1.elm", 3);
  files.WriteLine(3, "line");
  files.CloseSlot(3);
  EXPECT_EQ(dir().ReadFile("x\\y/1.elm"), "line\r\n");
  EXPECT_FALSE(dir().Exists("x/y/1.elm"));
  EXPECT_RAISES(files.OpenHostPathOutsideSlots(Host("x\\y") + "/none.dat"),
                ErrorCode::kFileNotFound);
  EXPECT_RAISES(files.CreateForWritingAtHostPath(Host("gone") + "/1.elm", 3),
                ErrorCode::kPathNotFound);
  // A host path has to be absolute here. A relative one is refused as a path that is not found,
  // and neither the current drive nor the working directory is tried.
  EXPECT_RAISES(files.OpenHostPathOutsideSlots("relative/a.dat"), ErrorCode::kPathNotFound);
}
