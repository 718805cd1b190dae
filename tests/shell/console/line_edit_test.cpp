// The item rule, and the editing table's outcomes and word moves.
#include "shell/console/line_edit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Checks the two parts of line input that need no console: TakeItem, which turns a finished line
// into the answer, and ApplyEditKey, which applies one key to a line being edited. TakeItem
// returns no value when the line has to be typed again. ApplyEditKey changes the LineEdit in place
// and reports through its outcome what kind of key it was.
TEST(TakeItem, ItemRule) {
  struct Row {
    std::string line;
    std::optional<std::string> answer;  // nullopt: "Redo from start"
  };
  // Leading spaces and tabs both go, but at the end of an unquoted item only spaces do, so "abc",
  // space, tab, space keeps its tab. A quoted item ends at the next quote, after which only blanks
  // may follow. Without a closing quote it runs to the end of the line, trailing blanks included.
  const Row rows[] = {
      {"", ""},
      {"   ", ""},
      {"\t \n", ""},
      {"abc", "abc"},
      {"  abc  ", "abc"},
      {"c:\\my dir\\astro", "c:\\my dir\\astro"},  // a blank inside stays
      {"abc\t", "abc\t"},                          // only spaces are trimmed
      {"abc \t ", "abc \t"},
      {"\tabc", "abc"},
      {"a,b", std::nullopt},
      {"abc,", std::nullopt},
      {",", std::nullopt},
      {"\"a,b\"", "a,b"},
      {"  \"  spaced  \"  ", "  spaced  "},
      {"\"open to the end ", "open to the end "},
      {"\"", ""},
      {"\"\"", ""},
      {"\"a\"b", std::nullopt},
      {"\"a\" ,", std::nullopt},
      {"\"a\" \t", "a"},
      {"x\"y\"", "x\"y\""},                        // a quote inside is text
      {"S", "S"},
      {"*", "*"},
  };
  for (const Row& row : rows) {
    // The brackets make leading and trailing blanks visible in a failure message.
    SCOPED_TRACE("[" + row.line + "]");
    EXPECT_EQ(TakeItem(row.line), row.answer);
  }
}

TEST(ApplyEditKey, OutcomesAndMoves) {
  // The position counts from 0 and may equal the length of the line, which puts the cursor just
  // behind the last character.
  struct Row {
    const char* name;
    LineEdit before;
    Key key;
    LineEdit after;
    EditOutcome outcome;
  };
  // Tab moves to the next multiple of 8. From position 1 that takes seven blanks: overwriting
  // replaces "bcdefgh" and leaves "ij", inserting pushes "bcd" along. Esc empties the line but
  // keeps insert mode. F5 changes nothing and still counts as edited, so it stays silent, unlike
  // the keys that beep.
  const Row rows[] = {
      {"Enter", {"ab", 1, false}, CharKey(13), {"ab", 1, false}, EditOutcome::kEnter},
      {"Ctrl+C", {"ab", 1, false}, CharKey(3), {"ab", 1, false}, EditOutcome::kBreak},
      {"Ins", {"ab", 1, false}, ExtendedKey(82), {"ab", 1, true}, EditOutcome::kInsertToggled},
      {"Ctrl+R", {"ab", 1, true}, CharKey(18), {"ab", 1, false}, EditOutcome::kInsertToggled},
      {"Backspace on empty", {"", 0, false}, CharKey(8), {"", 0, false}, EditOutcome::kEdited},
      {"Backspace at start", {"ab", 0, false}, CharKey(8), {"b", 0, false}, EditOutcome::kEdited},
      {"Left at start", {"ab", 0, false}, ExtendedKey(75), {"ab", 0, false}, EditOutcome::kEdited},
      {"Right inside", {"ab", 1, false}, ExtendedKey(77), {"ab", 2, false}, EditOutcome::kEdited},
      {"Right at end", {"ab", 2, false}, ExtendedKey(77), {"ab ", 3, false}, EditOutcome::kEdited},
      {"word left from inside a word", {"one two", 5, false}, ExtendedKey(115), {"one two", 4, false}, EditOutcome::kEdited},
      {"word left over blanks", {"one   two", 6, false}, ExtendedKey(115), {"one   two", 0, false}, EditOutcome::kEdited},
      {"word right from a blank", {"a  b", 1, false}, ExtendedKey(116), {"a  b", 3, false}, EditOutcome::kEdited},
      {"word right, last word", {"ab", 0, false}, CharKey(6), {"ab", 2, false}, EditOutcome::kEdited},
      {"words are letters and digits", {"x9_y", 0, false}, ExtendedKey(116), {"x9_y", 3, false}, EditOutcome::kEdited},
      {"Tab at 3 adds five", {"abc", 3, false}, CharKey(9), {"abc     ", 8, false}, EditOutcome::kEdited},
      {"Tab at 8 adds eight", {"abcdefgh", 8, false}, CharKey(9), {"abcdefgh        ", 16, false}, EditOutcome::kEdited},
      {"Tab overwrites", {"abcdefghij", 1, false}, CharKey(9), {"a       ij", 8, false}, EditOutcome::kEdited},
      {"Tab inserts", {"abcd", 1, true}, CharKey(9), {"a       bcd", 8, true}, EditOutcome::kEdited},
      {"Ctrl+End", {"abcd", 1, false}, ExtendedKey(117), {"a", 1, false}, EditOutcome::kEdited},
      {"Esc", {"abcd", 2, true}, CharKey(27), {"", 0, true}, EditOutcome::kEdited},
      {"F5 ignored", {"ab", 1, false}, ExtendedKey(63), {"ab", 1, false}, EditOutcome::kEdited},
      {"unknown sequence beeps", {"ab", 1, false}, ExtendedKey(0), {"ab", 1, false}, EditOutcome::kBeep},
      {"Ctrl+Home beeps", {"ab", 1, false}, ExtendedKey(119), {"ab", 1, false}, EditOutcome::kBeep},
      {"control character typed", {"", 0, false}, CharKey(1), {"\x01", 1, false}, EditOutcome::kEdited},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Works on a copy because ApplyEditKey modifies its argument and the table is const.
    LineEdit edit = row.before;
    EXPECT_EQ(ApplyEditKey(edit, row.key), row.outcome);
    EXPECT_EQ(edit.line, row.after.line);
    EXPECT_EQ(edit.position, row.after.position);
    EXPECT_EQ(edit.insert, row.after.insert);
  }
}

}  // namespace
