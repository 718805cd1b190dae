// Screen model: lazy wrap, scrolling of the text area only, resize.
#include "shell/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Trimmed(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void PutText(Screen& screen, std::string_view text) {
  for (char c : text) screen.Put(c);
}

TEST(Screen, WrapIsPendingAfterTheLastColumn) {
  Screen screen(4, 5);
  PutText(screen, "abcde");
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_TRUE(screen.WrapPending());
  screen.Put('f');
  EXPECT_EQ(Trimmed(screen, 2), "f");
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_FALSE(screen.WrapPending());

  Screen other(4, 5);
  PutText(other, "abcde");
  other.LineBreak();  // one row down, not two
  EXPECT_EQ(other.CursorRow(), 2);
  EXPECT_EQ(other.CursorColumn(), 1);
}

TEST(Screen, ScrollingKeepsTheBottomRow) {
  struct Row {
    const char* name;
    int start_row;
    std::vector<std::string> rows;  // after "x", line break, "y"
  };
  const std::vector<Row> rows = {
      {"inside the text area", 2, {"top", "x", "y", "status"}},
      {"on its last row", 3, {"", "x", "y", "status"}},
      // From the bottom row a line break comes back to the text area.
      {"on the bottom row", 4, {"", "", "y", "statusx"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Screen screen(4, 10);
    PutText(screen, "top");
    screen.SetCursor(4, 1);
    PutText(screen, "status");
    screen.SetCursor(row.start_row, row.start_row == 4 ? 7 : 1);
    screen.Put('x');
    screen.LineBreak();
    screen.Put('y');
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(Trimmed(screen, r), row.rows[static_cast<size_t>(r - 1)]) << r;
  }
}

TEST(Screen, ResizeKeepsTheCursorsRowAndWhatIsAboveIt) {
  Screen screen(5, 10);
  PutText(screen, "0123456789");
  screen.SetCursor(2, 1);
  PutText(screen, "second");
  screen.SetCursor(3, 1);
  PutText(screen, "third");
  // Rows below the cursor go first: nothing dropped at the top.
  EXPECT_EQ(screen.Resize(4, 10), 0);
  EXPECT_EQ(Trimmed(screen, 1), "0123456789");
  // Then the top ones: the cursor's row becomes the text area's last.
  screen.SetCursor(3, 6);
  EXPECT_EQ(screen.Resize(3, 4), 1);
  EXPECT_EQ(screen.Rows(), 3);
  EXPECT_EQ(screen.Columns(), 4);
  EXPECT_EQ(Trimmed(screen, 1), "seco");
  EXPECT_EQ(Trimmed(screen, 2), "thir");
  EXPECT_EQ(Trimmed(screen, 3), "");
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 4);
  EXPECT_TRUE(screen.WrapPending());
  EXPECT_EQ(screen.Resize(6, 12), 0);
  EXPECT_EQ(Trimmed(screen, 1), "seco");
  EXPECT_EQ(screen.TextBottom(), 5);
  Screen tiny(1, 1);
  EXPECT_EQ(tiny.TextBottom(), 1);
  PutText(tiny, "ab");  // a one-cell screen scrolls in place
  EXPECT_EQ(tiny.RowText(1), "b");
}

}  // namespace
