// Console over the scripted device: output rules, numbers, LineInput's
// screen, "Redo from start", *Break*, key reads.
#include "shell/console/console.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "shell/base/program_end.h"
#include "support/expect_raises.h"
#include "support/scripted_console.h"
#include "textconv/error_code.h"

namespace {

// Runs a Console against ScriptedConsole, which supplies keys or redirected bytes and exposes the
// screen rows, cursor, beeps and transcript that result. A test scripts the input, calls the
// Console, then compares what was returned with what is on the screen. When the script runs out in
// the middle of a wait for a key, ScriptEnded is thrown, and some tests use this to stop LineInput
// halfway and look at an unfinished line. ScriptedConsole objects are local to a test, so tests
// share no state, but within a test the order of calls matters because each read uses up script.
std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

TEST(ConsoleOutput, FitRuleAndWrapping) {
  struct Row {
    const char* name;
    int start_column;     // cursor column before the text (row 3)
    int length;           // text of 'x'
    int end_row, end_column;
    bool wrapped_first;   // a line break came before the text
  };
  // Ten characters from column 71 fill columns 71 to 80 and stay on the row. From column 72 only
  // nine cells are left, so the whole text moves down. A text longer than a row gains nothing from
  // moving when it already starts in column 1, so 85 characters leave five on row 4 and the cursor
  // in column 6.
  const Row rows[] = {
      {"fits exactly: no break before, cursor stays in the last column", 71, 10, 3, 80, false},
      {"one too long: starts on the next row", 72, 10, 4, 11, true},
      {"from column 1 a long text wraps instead", 1, 85, 4, 6, false},
      {"exactly a full row from column 1", 1, 80, 3, 80, false},
      {"empty text never breaks", 80, 0, 3, 80, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedConsole sc;
    Console& c = sc.console();
    c.MoveCursor(3, row.start_column);
    c.PrintText(Repeat('x', row.length));
    EXPECT_EQ(c.CursorRow(), row.end_row);
    EXPECT_EQ(c.CursorColumn(), row.end_column);
    if (row.wrapped_first) {
      // The cursor position alone would not show where the text began. An empty row 3 proves that
      // no part of it was printed before the break.
      EXPECT_EQ(sc.Row(3), "");
      EXPECT_EQ(sc.Row(4), Repeat('x', row.length));
    }
  }
}

TEST(ConsoleOutput, TextEndingInLastColumnWrapsLazily) {
  ScriptedConsole sc;
  Console& c = sc.console();
  c.PrintText(Repeat('a', 80));
  // After 80 characters the cursor still reports row 1, column 80, and the move to row 2 waits for
  // the next output. If it happened at once, the PrintLine below would add a second break and "b"
  // would land on row 3.
  EXPECT_EQ(c.CursorRow(), 1);
  EXPECT_EQ(c.CursorColumn(), 80);
  c.PrintLine();  // one row down, not two
  c.PrintText("b");
  EXPECT_EQ(sc.Row(1), Repeat('a', 80));
  EXPECT_EQ(sc.Row(2), "b");

  c.ClearScreen();
  c.PrintText(Repeat('a', 80));
  c.PrintText("c");  // one character fits the "last column": goes to the next row
  EXPECT_EQ(sc.Row(2), "c");
  EXPECT_EQ(c.CursorColumn(), 2);
}

TEST(ConsoleOutput, ScrollsAtBottomOfTextAreaNotIntoLastRow) {
  ScriptedConsole sc;
  Console& c = sc.console();
  // Row 25 lies outside the scrolling area but can be written by moving there first. The text
  // placed here must survive the scrolling below.
  c.MoveCursor(25, 1);
  c.PrintText("status");
  c.MoveCursor(1, 1);
  for (int i = 1; i <= 26; ++i) c.PrintLine("line " + std::to_string(i));
  // 24 text rows: after 26 lines and the last break the rows show 4..26
  // and an empty row 24 holding the cursor.
  EXPECT_EQ(sc.Row(1), "line 4");
  EXPECT_EQ(sc.Row(23), "line 26");
  EXPECT_EQ(sc.Row(24), "");
  EXPECT_EQ(sc.Row(25), "status");
  EXPECT_EQ(c.CursorRow(), 24);
  EXPECT_EQ(c.CursorColumn(), 1);
}

TEST(ConsoleOutput, MoveCursorBounds) {
  struct Row {
    int row, column;
    bool ok;
  };
  // Both edges of each range are tried from inside and outside: rows 1 to 25 and columns 1 to 80
  // are accepted, 0, 26 and 81 are refused.
  const Row rows[] = {{20, 10, true}, {1, 1, true}, {25, 80, true}, {0, 1, false},
                      {26, 1, false}, {1, 0, false}, {1, 81, false}, {-1, -1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.row) + "," + std::to_string(row.column));
    ScriptedConsole sc;
    if (row.ok) {
      sc.console().MoveCursor(row.row, row.column);
      EXPECT_EQ(sc.CursorRow(), row.row);
      EXPECT_EQ(sc.CursorColumn(), row.column);
    } else {
      EXPECT_RAISES(sc.console().MoveCursor(row.row, row.column),
                    ErrorCode::kIllegalFunctionCall);
    }
  }
}

TEST(ConsoleOutput, PrintNumberIsOneItem) {
  ScriptedConsole sc;
  Console& c = sc.console();
  // A number prints as a sign position (blank or minus), its digits and one trailing blank, so the
  // three items are " 0 ", "-7 " and " 53 ".
  c.PrintNumber(std::int16_t{0});
  c.PrintNumber(std::int16_t{-7});
  c.PrintNumber(std::int16_t{53});
  c.PrintLine();
  c.PrintNumber(2.5f);
  c.PrintLine();
  EXPECT_EQ(sc.Row(1), " 0 -7  53");
  EXPECT_EQ(sc.Row(2), " 2.5");
  // " 53 " does not fit the three cells left: the whole item moves on.
  c.MoveCursor(5, 78);
  c.PrintNumber(std::int16_t{53});
  EXPECT_EQ(sc.Row(5), "");
  EXPECT_EQ(sc.Row(6), " 53");
  // The transcript keeps the trailing blanks that Row drops. It also shows the break sent ahead of
  // the last item, while MoveCursor leaves no trace in it.
  EXPECT_EQ(sc.Transcript(), " 0 -7  53 \r\n 2.5 \r\n\r\n 53 ");
}

TEST(ConsoleOutput, ClearScreenBlanksAndHomes) {
  ScriptedConsole sc;
  sc.console().PrintLine("hello");
  sc.console().PrintText("x");
  sc.console().ClearScreen();
  EXPECT_EQ(sc.ScreenText(), "");
  EXPECT_EQ(sc.CursorRow(), 1);
  EXPECT_EQ(sc.CursorColumn(), 1);
}

// Typed keys -> the answer LineInput returns, with the row the line is on.
TEST(LineInput, EditingKeys) {
  struct Row {
    const char* keys;
    const char* answer;
  };
  // Several lines start with a quote because the finished line goes through the item rule: the
  // quote protects commas and outer blanks and is then removed. It still takes up a position while
  // editing, so in the row with "abc and Tab the cursor is at 4, and four blanks bring it to 8.
  const Row rows[] = {
      {"abc<Enter>", "abc"},
      {"abc<Left><Left>X<Enter>", "aXc"},                 // overwrite
      {"abc<Left><Left><Ins>X<Enter>", "aXbc"},           // insert
      {"abc<Left><Left><C-r>XY<C-r>Z<Enter>", "aXYZc"},   // Ctrl+R toggles back
      {"abc<BS><Enter>", "ab"},
      {"abc<Home><BS><Enter>", "bc"},                     // at the start: under the cursor
      {"<BS><BS>a<Enter>", "a"},
      {"abc<Home><Del><Enter>", "bc"},
      {"abc<Del><C-BS><Enter>", "abc"},                   // nothing at the end
      {"abc<Left><C-BS><Enter>", "ab"},
      {"abc<C-]><C-]>X<Enter>", "aXc"},
      {"abc<C-k>X<C-n>Y<Enter>", "XbcY"},
      {"abc<Home>X<End>Y<Enter>", "XbcY"},
      {"one two<C-Left>X<Enter>", "one Xwo"},
      {"one two<C-b><C-b>X<Enter>", "Xne two"},
      {"\"one, two<C-Left><C-Left>X<Enter>", "Xne, two"},
      {"ab.cd ef<Home><C-Right>X<Enter>", "ab.Xd ef"},
      {"ab.cd ef<Home><C-f><C-f>X<Enter>", "ab.cd Xf"},
      {"ab cd<Home><C-Right><C-Right><C-Right>X<Enter>", "ab cdX"},
      {"abcdef<Left><Left><Left><C-End><Enter>", "abc"},
      {"abcdef<Left><Left><Left><C-e>X<Enter>", "abcX"},
      {"abc<Esc>xy<Enter>", "xy"},
      {"abc<C-u>xy<Enter>", "xy"},
      {"\"a<Right><Right>b<Enter>", "a  b"},              // Right at the end adds blanks
      {"ab<Right><Right><Enter>", "ab"},                  // ... which the item rule trims
      {"ab<C-\\>c<Enter>", "ab c"},
      {"\"abc<Tab>x<Enter>", "abc    x"},                 // Tab at position 4 -> 8
      {"\"<Tab>x<Enter>", "       x"},                    // position 1 (the quote) -> 8
      {"\"abcdefg<Tab>x<Enter>", "abcdefg        x"},     // position 8 -> 16
      {"a<LF>b<Enter>", "ab"},
      {"a<C-t>b<Enter>", "ab"},
      {"a<F1><F10><F11><F12>b<Enter>", "ab"},
      {"a<Up><Down><C-Home><C-PgDn><C-g><C-l><C-2><PgUp>b<Enter>", "ab"},
      {"a<C-a>b<Enter>", "a\x01" "b"},                     // other control characters stay
      {"<Enter>", ""},
      {"   <Enter>", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    ScriptedConsole sc(row.keys);
    const std::string answer = sc.console().LineInput("", true);
    EXPECT_EQ(answer, row.answer);
    // An empty script shows that the final Enter ended the input and not some earlier key.
    EXPECT_EQ(sc.KeysLeft(), 0u);
  }
}

TEST(LineInput, BeepsOnRefusedKeys) {
  struct Row {
    std::string keys;
    int beeps;
    size_t answer_length;
  };
  const std::string full = Repeat('x', 255);
  // A line holds at most 255 characters. Keys that would make it longer beep and change nothing,
  // while overwriting inside a full line is still allowed. In the last row each of the seven keys
  // beeps once.
  const Row rows[] = {
      {full + "<Enter>", 0, 255},
      {full + "y<Enter>", 1, 255},                  // the 256th character
      {full + "<Right><Tab><Enter>", 2, 255},       // would grow: refused whole
      {full + "<Home>y<Enter>", 0, 255},            // overwrite keeps the length
      {full + "<Home><Ins>y<Enter>", 1, 255},
      {"<Up><Down><C-g><C-l><C-2><C-Home><C-PgDn><Enter>", 7, 0},
  };
  for (const Row& row : rows) {
    // Drops the 255 filler characters from the trace, so a failure message shows only the keys
    // that matter.
    SCOPED_TRACE(row.keys.size() > 255 ? row.keys.substr(255) : row.keys);
    ScriptedConsole sc(row.keys);
    EXPECT_EQ(sc.console().LineInput("", false).size(), row.answer_length);
    EXPECT_EQ(sc.Beeps(), row.beeps);
  }
}

TEST(LineInput, InsertCursorFollowsModeAndEndsNormal) {
  ScriptedConsole sc("a<Ins>");
  // The script ends right after Ins, so the exception leaves LineInput with insert mode on and the
  // cursor shape can be seen at that moment.
  EXPECT_THROW(sc.console().LineInput("", true), ScriptEnded);
  EXPECT_TRUE(sc.InsertCursor());
  // Two toggles cancel out, so the second call ends in the mode it began with. The cursor must be
  // the normal one after Enter.
  sc.Type("<Ins><Ins>b<Enter>");
  sc.console().LineInput("", true);
  EXPECT_FALSE(sc.InsertCursor());
}

TEST(LineInput, ScreenShowsPromptLineAndCursor) {
  // The prompt takes columns 1 and 2 and "hello" columns 3 to 7. The cursor waits in column 8, and
  // two Lefts bring it to 6.
  ScriptedConsole sc("hello<Left><Left>");
  Console& c = sc.console();
  c.PrintLine("menu");
  EXPECT_THROW(c.LineInput("", true), ScriptEnded);
  EXPECT_EQ(sc.Row(2), "? hello");
  EXPECT_EQ(c.CursorRow(), 2);
  EXPECT_EQ(c.CursorColumn(), 6);  // under the second "l"

  ScriptedConsole sc2("abcdef<BS><BS><BS><Enter>");
  sc2.console().LineInput("Change path  y/N ", false);
  EXPECT_EQ(sc2.Row(1), "Change path  y/N abc");
  EXPECT_EQ(sc2.CursorRow(), 2);
  EXPECT_EQ(sc2.CursorColumn(), 1);
  // The transcript holds the finished line once. Neither the three erased characters nor the
  // redrawing steps appear in it.
  EXPECT_EQ(sc2.Transcript(), "Change path  y/N abc\r\n");
}

TEST(LineInput, LongLineContinuesOnNextRowsAndScrolls) {
  // 78 cells after "? ": a line of 100 runs onto the next row.
  ScriptedConsole sc(Repeat('a', 78) + Repeat('b', 22) + "<Enter>");
  sc.console().LineInput("", true);
  EXPECT_EQ(sc.Row(1), "? " + Repeat('a', 78));
  EXPECT_EQ(sc.Row(2), Repeat('b', 22));
  EXPECT_EQ(sc.CursorRow(), 3);

  // On the text area's last row the echo scrolls the screen up.
  ScriptedConsole low(Repeat('c', 90) + "<Enter>x");
  low.console().MoveCursor(24, 1);
  low.console().LineInput("", true);
  // Enter's line break on that row scrolls once more.
  EXPECT_EQ(low.Row(22), "? " + Repeat('c', 78));
  EXPECT_EQ(low.Row(23), Repeat('c', 12));
  EXPECT_EQ(low.Row(24), "");
  EXPECT_EQ(low.CursorRow(), 24);
  EXPECT_EQ(low.Row(25), "");

  // A line that ends in the last column: Enter moves one row down only.
  ScriptedConsole exact(Repeat('d', 78) + "<Enter>");
  exact.console().LineInput("", true);
  exact.console().PrintText("next");
  EXPECT_EQ(exact.Row(2), "next");
}

TEST(LineInput, ShorterLineBlanksWhatItCoveredBefore) {
  // With the prompt, 85 characters cover row 1 and seven cells of row 2. After Esc the redraw has
  // to blank both rows, or the old tail would remain below "ok".
  ScriptedConsole sc(Repeat('e', 85) + "<Esc>ok<Enter>");
  sc.console().LineInput("", true);
  EXPECT_EQ(sc.Row(1), "? ok");
  EXPECT_EQ(sc.Row(2), "");
}

TEST(LineInput, RedoFromStart) {
  ScriptedConsole sc("a,b<Enter>\"a,b\"<Enter>");
  Console& c = sc.console();
  // One call reads both lines: the comma outside quotes makes it ask again, and only the quoted
  // line is returned.
  EXPECT_EQ(c.LineInput("", true), "a,b");
  EXPECT_EQ(sc.ScreenText(),
            "? a,b\n"
            "\n"
            "Redo from start\n"
            "? \"a,b\"");
  EXPECT_EQ(c.CursorRow(), 5);
}

TEST(LineInput, BreakShowsMarkAfterTheLine) {
  ScriptedConsole sc("abc<Left><Left><C-c>");
  sc.console().PrintLine("menu");
  EXPECT_THROW(sc.console().LineInput("", true), BreakRequested);
  // The mark goes after the end of the line, although the cursor stood in column 4. It fills
  // columns 6 to 12 and leaves the cursor in 13, with no line break.
  EXPECT_EQ(sc.Row(2), "? abc*Break*");
  EXPECT_EQ(sc.CursorRow(), 2);
  EXPECT_EQ(sc.CursorColumn(), 13);
}

TEST(KeyReads, PollWaitDiscard) {
  ScriptedConsole sc("z<F1><Enter><C-c><Right><None>q<Discard>w");
  Console& c = sc.console();
  EXPECT_EQ(c.KeyPoll(), "z");
  // Extended keys come back as two bytes, NUL and the scan code: F1 is 59, which is ';', and Right
  // is 77, which is 'M'. The explicit length is needed because the NUL would otherwise end the
  // literal.
  EXPECT_EQ(c.KeyPoll(), std::string("\0;", 2));
  EXPECT_EQ(c.KeyPoll(), "\r");
  // A key read returns Ctrl+C as an ordinary character, whereas LineInput throws BreakRequested
  // for it.
  EXPECT_EQ(c.WaitForKey(), "\x03");
  EXPECT_EQ(c.WaitForKey(), std::string("\0M", 2));
  EXPECT_EQ(c.KeyPoll(), "");  // <None>
  c.DiscardTypedAhead();       // drops "q"
  EXPECT_EQ(c.WaitForKey(), "w");
  // With the script used up, a poll reports no key, but a wait cannot be satisfied and throws.
  EXPECT_EQ(c.KeyPoll(), "");
  EXPECT_THROW(c.WaitForKey(), ScriptEnded);
}

TEST(ScriptNotation, NamesAndMarkers) {
  const std::vector<ScriptItem> items = ParseKeyScript("a<lt><x1B><F5><C-c><C-Right><Discard><None>");
  const std::vector<ScriptItem> expected = {
      {ScriptItem::kKey, CharKey('a')},      {ScriptItem::kKey, CharKey('<')},
      {ScriptItem::kKey, CharKey(27)},       {ScriptItem::kKey, ExtendedKey(63)},
      {ScriptItem::kKey, CharKey(3)},        {ScriptItem::kKey, ExtendedKey(116)},
      {ScriptItem::kDiscard, {}},            {ScriptItem::kNone, {}},
  };
  EXPECT_EQ(items, expected);
  // An unknown name or a missing closing bracket is an error, so a misspelled script cannot pass
  // as typed text.
  EXPECT_THROW(ParseKeyScript("<Bogus>"), std::invalid_argument);
  EXPECT_THROW(ParseKeyScript("<Left"), std::invalid_argument);
}

TEST(Redirected, LinesEndAtCrLfOrCrLf) {
  // CR, LF and CR LF each end one line. After "four" the LF ends that line and the following CR LF
  // ends an empty one. The last line needs no line end.
  ScriptedConsole sc("one\rtwo\nthree\r\nfour\n\r\nlast",
                     {.console = false, .redirected_input = true});
  Console& c = sc.console();
  EXPECT_FALSE(c.BothStreamsAreConsole());
  const std::vector<std::string> expected = {"one", "two", "three", "four", "", "last"};
  for (const std::string& line : expected) EXPECT_EQ(c.LineInput("", true), line);
  EXPECT_EQ(sc.Transcript(), "? one\r\n? two\r\n? three\r\n? four\r\n? \r\n? last\r\n");
  // At the end of the input the three reads differ: LineInput raises an error, KeyPoll returns an
  // empty string, and WaitForKey ends the program with status 0.
  EXPECT_RAISES(c.LineInput("", true), ErrorCode::kInputPastEndOfFile);
  EXPECT_EQ(c.KeyPoll(), "");
  try {
    c.WaitForKey();
    ADD_FAILURE() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
}

TEST(Redirected, KeyWaitTakesOneByteAndNothingIsDiscarded) {
  ScriptedConsole sc("x\r\ny\r\n", {.console = false, .redirected_input = true});
  Console& c = sc.console();
  c.DiscardTypedAhead();
  EXPECT_EQ(c.WaitForKey(), "x");
  // The line ends at the CR. The LF behind it is skipped by the next read, which is why the poll
  // below gets "y".
  EXPECT_EQ(c.LineInput("", true), "");  // the rest of the first line
  EXPECT_EQ(c.KeyPoll(), "y");           // the LF after a CR is part of the line end
  EXPECT_EQ(c.KeyPoll(), "\r");
  EXPECT_EQ(c.KeyPoll(), "\n");  // a key read takes bytes as they stand
  EXPECT_EQ(c.KeyPoll(), "");
}

TEST(Redirected, LongLineKeepsItsFirst255Characters) {
  ScriptedConsole sc(Repeat('a', 255) + "bcd\nnext\n", {.redirected_input = true});
  EXPECT_EQ(sc.console().LineInput("", false), Repeat('a', 255));
  EXPECT_EQ(sc.console().LineInput("", false), "next");  // the rest is not carried over
}

TEST(Redirected, EditingKeysArePlainBytes) {
  // The literals are split because a hex escape takes in every hex digit that follows, and "b" and
  // "c" are hex digits.
  ScriptedConsole sc("a\x1b" "b\x08" "c\r", {.redirected_input = true});
  EXPECT_EQ(sc.console().LineInput("", true), "a\x1b" "b\x08" "c");
}

}  // namespace
