// The convert command's paths on Windows: rooted at the current drive where
// they are on it, drive paths where they name another drive.
#include "conversion/convert_terminal.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(CommandLinePath, FromTheCurrentFolderOrAsGiven) {
  struct Row {
    const char* path;
    const char* current_directory;
    const char* host;
  } rows[] = {
      {"elm", "C:\\Users\\Ann", "/Users/Ann/elm"},
      {"astro\\astorb.dat.gz", "C:\\Users\\Ann\\", "/Users/Ann/astro/astorb.dat.gz"},
      {"..\\elm", "D:\\work", "/work/../elm"},  // the file layer takes ".." in its stride
      {"elm", "C:\\", "/elm"},
      {"elm", "\\\\server\\share\\astro", "//server/share/astro/elm"},
      {"elm", "Z:\\tmp\\case", "/tmp/case/elm"},  // Wine's view of /tmp/case
      {"D:\\elm", "C:\\Users\\Ann", "D:/elm"},
      {"e:\\elm", "C:\\Users\\Ann", "/srv/e/elm"},  // VANTREL_DRIVE_E's folder
      {"F:\\elm", "C:\\Users\\Ann", "F:/elm"},  // no such drive: the error says so later
      {"c:\\astro\\astorb.dat", "C:\\Users\\Ann", "/astro/astorb.dat"},
      {"C:elm", "C:\\Users\\Ann", "/Users/Ann/elm"},
      {"\\elm", "C:\\Users\\Ann", "/elm"},
      {"/srv/elm", "C:\\Users\\Ann", "/srv/elm"},
      {"\\\\server\\share\\elm", "C:\\Users\\Ann", "//server/share/elm"},
      {"elm", "", "elm"},  // no current folder to be had
      {"", "C:\\Users\\Ann", ""},
  };
  // C: and D: are the system's; E: is mapped to a folder.
  std::array<std::string, 26> roots;
  roots[2] = "C:/";
  roots[3] = "D:/";
  roots[4] = "/srv/e";
  const DriveMap drives = DriveMap::FromRoots(roots);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " in " + row.current_directory);
    EXPECT_EQ(CommandLinePath(row.path, row.current_directory, drives), row.host);
  }
}

}  // namespace
