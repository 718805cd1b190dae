#include "shell/files/name_resolution.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "shell/files/drive_map.h"
#include "support/expect_raises.h"

namespace {

// A path from the command line names one folder for every step of a run:
// on POSIX a backslash is a character of a name, never a separator.
TEST(PosixCommandLinePath, JoinsTheCurrentFolderAndKeepsBackslashes) {
  struct Row {
    const char* path;
    const char* current;
    const char* expected;
  } rows[] = {
      {"elm", "/home/me", "/home/me/elm"},
      {"x\\y", "/home/me", "/home/me/x\\y"},
      {"C:\\elm", "/home/me", "/home/me/C:\\elm"},
      {"/srv/elm", "/home/me", "/srv/elm"},
      {"../elm", "/home/me/", "/home/me/../elm"},  // the host's "..": links may lie between
      {"elm", "", "elm"},
      {"elm", "/", "/elm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(PosixCommandLinePath(row.path, row.current), row.expected);
  }
}

// Windows drive paths as the interactive program takes them: ".." stops at
// the root of the drive it starts on, "D:rest" lies in D's current folder,
// which is its root, and a mapped drive is its folder.
TEST(WindowsCommandLinePath, StaysInsideTheDriveItNames) {
  // C: and F: are the system's; D: and G: are mapped to folders.
  std::array<std::string, 26> roots;
  roots['C' - 'A'] = "C:/";
  roots['D' - 'A'] = "Z:/srv/d";  // VANTREL_DRIVE_D
  roots['F' - 'A'] = "F:";
  roots['G' - 'A'] = "/srv/g";
  const DriveMap drives = DriveMap::FromRoots(roots);
  struct Row {
    const char* path;
    const char* current;
    const char* expected;
  } rows[] = {
      // The current folder's drive: the host's own, rooted there.
      {"elm", "C:\\Users\\me", "/Users/me/elm"},
      {"C:\\elm", "C:\\Users\\me", "/elm"},
      {"c:/elm/", "C:\\Users\\me", "/elm"},
      {"C:elm", "C:\\Users\\me", "/Users/me/elm"},
      {"\\elm", "C:\\Users\\me", "/elm"},
      {"..\\..\\..\\x", "C:\\Users\\me", "/x"},
      {"C:\\..\\..\\..\\x", "C:\\Users\\me", "/x"},
      {".\\a\\.\\b\\..\\c", "C:\\Users\\me", "/Users/me/a/c"},
      // Another drive: its folder, never above it.
      {"D:\\elm", "C:\\Users\\me", "Z:/srv/d/elm"},
      {"D:elm2", "C:\\Users\\me", "Z:/srv/d/elm2"},
      {"D:\\..\\..\\..\\x", "C:\\Users\\me", "Z:/srv/d/x"},
      {"D:..\\x", "C:\\Users\\me", "Z:/srv/d/x"},
      {"D:", "C:\\Users\\me", "Z:/srv/d"},
      {"F:\\elm", "C:\\Users\\me", "F:/elm"},
      {"f:..\\elm", "C:\\Users\\me", "F:/elm"},
      {"g:\\elm", "C:\\Users\\me", "/srv/g/elm"},
      // A letter that names no drive keeps it, for the open to refuse.
      {"Q:\\elm", "C:\\Users\\me", "Q:/elm"},
      // The current folder on a mapped drive: still the host's own.
      {"elm", "D:\\work", "/work/elm"},
      {"..\\elm", "D:\\work", "/elm"},
      {"C:\\..\\x", "D:\\work", "C:/x"},
      {"astro\\astorb.dat.gz", "C:\\Users\\me\\", "/Users/me/astro/astorb.dat.gz"},
      {"elm", "C:\\", "/elm"},
      {"elm", "Z:\\tmp\\case", "/tmp/case/elm"},  // Wine's view of /tmp/case
      {"/srv/elm", "C:\\Users\\me", "/srv/elm"},
      // Network paths keep their share as the root.
      {"elm", "\\\\server\\share\\astro", "//server/share/astro/elm"},
      {"..\\..\\elm", "\\\\server\\share\\astro", "//server/share/elm"},
      {"\\\\server\\share\\elm", "C:\\Users\\me", "//server/share/elm"},
      // Nothing to go on.
      {"elm", "", "elm"},
      {"", "C:\\Users\\me", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " in " + row.current);
    EXPECT_EQ(WindowsCommandLinePath(row.path, row.current, drives), row.expected);
  }
}

}  // namespace
