// Screen model: lazy wrap, scrolling of the text area only, resize.
#include "shell/console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Trimmed(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(Screen, WrapIsPendingAfterTheLastColumn) {
  Screen screen(4, 5);
  screen.PutRun("abcde");
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_TRUE(screen.WrapPending());
  screen.PutRun("f");
  EXPECT_EQ(Trimmed(screen, 2), "f");
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_FALSE(screen.WrapPending());

  Screen other(4, 5);
  other.PutRun("abcde");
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
    screen.PutRun("top");
    screen.SetCursor(4, 1);
    screen.PutRun("status");
    screen.SetCursor(row.start_row, row.start_row == 4 ? 7 : 1);
    screen.PutRun("x");
    screen.LineBreak();
    screen.PutRun("y");
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(Trimmed(screen, r), row.rows[static_cast<size_t>(r - 1)]) << r;
  }
}

// A run is written over the cells from the cursor on, row by row: what
// does not fit goes on at column 1 of the next row, scrolling the text area
// but never the bottom row; the rest of a row keeps what it held.
TEST(Screen, RunsGoOnInTheNextRowAndScrollTheTextArea) {
  struct Row {
    const char* name;
    int row, column;                     // where the runs start
    std::vector<std::string_view> runs;  // written one after the other
    std::vector<std::string> rows;       // the four rows after them
    int cursor_row, cursor_column;
    bool wrap_pending;
  };
  const std::vector<Row> rows = {
      {"fits in the row", 1, 3, {"ab"}, {"r1ab", "r2", "r3", "st"}, 1, 5, false},
      {"ends in the last column", 1, 3, {"abc"}, {"r1abc", "r2", "r3", "st"}, 1, 5, true},
      {"an empty run leaves the wrap pending", 1, 3, {"abc", ""}, {"r1abc", "r2", "r3", "st"},
       1, 5, true},
      {"the next run starts the next row", 1, 3, {"abc", "d"}, {"r1abc", "d2", "r3", "st"},
       2, 2, false},
      {"crosses into the next row", 2, 4, {"abcdef"}, {"r1", "r2 ab", "cdef", "st"}, 3, 5,
       false},
      {"scrolls from the text area's last row", 3, 4, {"abcdefgh"},
       {"r3 ab", "cdefg", "h", "st"}, 3, 2, false},
      {"goes from the bottom row to the text area", 4, 3, {"abcd"},
       {"r2", "r3", "d", "stabc"}, 3, 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Screen screen(4, 5);
    for (int r = 1; r <= 4; ++r) {
      screen.SetCursor(r, 1);
      screen.PutRun(r == 4 ? "st" : "r" + std::to_string(r));
    }
    screen.SetCursor(row.row, row.column);
    for (std::string_view run : row.runs) screen.PutRun(run);
    for (int r = 1; r <= 4; ++r) {
      EXPECT_EQ(Trimmed(screen, r), row.rows[static_cast<size_t>(r - 1)]) << "row " << r;
    }
    EXPECT_EQ(screen.CursorRow(), row.cursor_row);
    EXPECT_EQ(screen.CursorColumn(), row.cursor_column);
    EXPECT_EQ(screen.WrapPending(), row.wrap_pending);
  }
}

TEST(Screen, ResizeKeepsTheCursorsRowAndWhatIsAboveIt) {
  Screen screen(5, 10);
  screen.PutRun("0123456789");
  screen.SetCursor(2, 1);
  screen.PutRun("second");
  screen.SetCursor(3, 1);
  screen.PutRun("third");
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
  tiny.PutRun("ab");  // a one-cell screen scrolls in place
  EXPECT_EQ(tiny.RowText(1), "b");
}

}  // namespace
