// The convert command's paths on Windows: rooted at the current drive when
// they come from the current folder, drive paths as drive paths.
#include "conversion/convert_terminal.h"

#include <gtest/gtest.h>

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
      {"c:\\astro\\astorb.dat", "C:\\Users\\Ann", "c:/astro/astorb.dat"},
      {"\\elm", "C:\\Users\\Ann", "/elm"},
      {"/srv/elm", "C:\\Users\\Ann", "/srv/elm"},
      {"\\\\server\\share\\elm", "C:\\Users\\Ann", "//server/share/elm"},
      {"elm", "", "elm"},  // no current folder to be had
      {"", "C:\\Users\\Ann", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " in " + row.current_directory);
    EXPECT_EQ(CommandLinePath(row.path, row.current_directory), row.host);
  }
}

}  // namespace
