// The figures of the program's messages under a locale whose decimal
// separator is a comma: main() takes the user's locale for the ELM files'
// separator, and printf's %f and %g would take it too.
#include <gtest/gtest.h>

#include <clocale>

#include "conversion/convert_room.h"
#include "conversion/run_figures.h"

namespace {

TEST(FiguresUnderALocale, KeepTheirPoint) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  const RoomFigures figures{.new_files = 300,
                            .bytes_needed = 1'228'800,
                            .bytes_free = 2'500'000'000,
                            .inodes_free = 0,
                            .inodes_known = false};
  const std::string room = NoRoomText("elm", figures);
  const std::string seconds = SecondsText(90.5);
  const std::string megabytes = MegabytesText(112.4e6);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(room, "elm: 300 new files need 1.2 MB; its file system has 2.5 GB free");
  EXPECT_EQ(seconds, "90.5 seconds");
  EXPECT_EQ(megabytes, "112.4 MB");
}

}  // namespace
