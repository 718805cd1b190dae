// Frames: what is sent to turn one screen into the next.
#include "shell/console/frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BuildFrame, DrawsOnlyWhatChanged) {
  Screen small(3, 10);
  small.PutRun("ab");
  // First frame: scroll region above the bottom row, every row, cursor.
  EXPECT_EQ(BuildFrame(nullptr, small),
            "\x1b[?25l\x1b[1;2r\x1b[1;1Hab\x1b[K\x1b[2;1H\x1b[K\x1b[3;1H\x1b[K\x1b[1;3H\x1b[?25h");
  // Nothing changed: nothing to send.
  EXPECT_EQ(BuildFrame(&small, small), "");

  Screen next = small;
  next.SetCursor(2, 1);
  next.PutRun("\x1b[");  // a control byte never reaches the terminal as such
  EXPECT_EQ(BuildFrame(&small, next), "\x1b[?25l\x1b[2;1H?[\x1b[K\x1b[2;3H\x1b[?25h");

  Screen moved = next;
  moved.SetCursor(3, 10);
  EXPECT_EQ(BuildFrame(&next, moved), "\x1b[?25l\x1b[3;10H\x1b[?25h");

  Screen typed = moved;
  typed.SetCursor(3, 1);
  typed.PutRun("\xc3\xa9t\xe9");  // UTF-8 e-acute, t, a lone byte
  EXPECT_EQ(BuildFrame(&moved, typed),
            "\x1b[?25l\x1b[3;1H\xc3\xa9\x1b[3Gt?\x1b[K\x1b[3;5H\x1b[?25h");

  Screen full(3, 10);
  full.PutRun("xxxxxxxxxx");  // the full row needs no erase
  EXPECT_EQ(BuildFrame(&typed, full),
            "\x1b[?25l\x1b[1;1Hxxxxxxxxxx\x1b[2;1H\x1b[K\x1b[3;1H\x1b[K\x1b[1;10H\x1b[?25h");
}

TEST(BuildFrame, SingleByteCellsAreTheCodePagesCharacters) {
  Screen before(2, 6);
  Screen after = before;
  // Code page 850: e-acute, u-diaeresis, a box corner; controls stay '?'.
  after.PutRun("\x82\x81\xc9\x07\x7f");
  EXPECT_EQ(BuildFrame(&before, after, CellBytes::kSingleByte),
            "\x1b[?25l\x1b[1;1H\x82\x81\xc9??\x1b[K\x1b[1;6H\x1b[?25h");
  // The same bytes as UTF-8 cells: none starts a character there.
  EXPECT_EQ(BuildFrame(&before, after),
            "\x1b[?25l\x1b[1;1H?????\x1b[K\x1b[1;6H\x1b[?25h");
}

}  // namespace
