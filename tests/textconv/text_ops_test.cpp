/*
 * Pins what the text helpers return byte for byte, zero bytes inside a text and code page 850
 * letters included. The table tests walk rows of inputs under a SCOPED_TRACE, so a failed EXPECT
 * names its row and the loop still goes on to the others. Calls that must be refused go through
 * EXPECT_RAISES and share the one code in k5. The tests share no changing state and can run in any
 * order.
 */
#include "textconv/text_ops.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/expect_raises.h"
#include "textconv/error_code.h"

namespace {

using namespace std::string_literals;

constexpr ErrorCode k5 = ErrorCode::kIllegalFunctionCall;

// A count that runs over the end is cut, not refused: 5 characters from position 2 of "abc" give
// "bc". A start past the end gives an empty text, but position 0 raises, and so does a count of -1
// even at position 4.
TEST(Substring, CountsFromOneAndStopsAtTheEnd) {
  struct Row {
    std::string s;
    int p;
    int n;
    std::optional<std::string> result;  // empty: raises 5
  } rows[] = {
      {"abc", 4, 2, ""},
      {"abc", 2, 5, "bc"},
      {"abc", 1, 3, "abc"},
      {"abc", 3, 1, "c"},
      {"abc", 2, 0, ""},
      {"abc", 100, 0, ""},
      {"", 1, 5, ""},
      {"a\0b\0c"s, 2, 3, "\0b\0"s},
      {"abc", 0, 1, std::nullopt},
      {"abc", -1, 1, std::nullopt},
      {"abc", 1, -1, std::nullopt},
      {"abc", 4, -1, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.s + " at " + std::to_string(row.p) + " count " +
                 std::to_string(row.n));
    // An empty text is a valid result, so the question is whether the optional holds a value, not
    // whether its text is empty.
    if (row.result) {
      EXPECT_EQ(Substring(row.s, row.p, row.n), *row.result);
    } else {
      EXPECT_RAISES(Substring(row.s, row.p, row.n), k5);
    }
  }
}

TEST(Substring, RecordFieldsKeepTheirWidth) {
  // A record text is 266 bytes as read; blank and zero-filled fields keep
  // their full width.
  const std::string blanks(266, ' ');
  const std::string zeros(266, '\0');
  std::string record(266, ' ');
  // replace counts from 0 and Substring from 1: offset 6 here is position 7 below.
  record.replace(6, 18, "Ceres             ");
  EXPECT_EQ(Substring(blanks, 7, 18), std::string(18, ' '));
  EXPECT_EQ(Substring(zeros, 7, 18), std::string(18, '\0'));
  EXPECT_EQ(Substring(record, 7, 18), "Ceres             ");
}

TEST(BlankText, BlanksOrFailure) {
  EXPECT_EQ(BlankText(0), "");
  EXPECT_EQ(BlankText(3), "   ");
  EXPECT_EQ(BlankText(161), std::string(161, ' '));
  // The limit itself is still accepted. 32767 is written out, so a changed kMaxTextLength fails
  // here.
  EXPECT_EQ(BlankText(kMaxTextLength).size(), 32767u);
  EXPECT_RAISES(BlankText(-1), k5);
  EXPECT_RAISES(BlankText(kMaxTextLength + 1), k5);
}

TEST(Concatenate, JoinsUpToTheLongestText) {
  EXPECT_EQ(Concatenate("c:\\elm", "\\"), "c:\\elm\\");
  EXPECT_EQ(Concatenate("", ""), "");
  EXPECT_EQ(Concatenate("a\0"s, "\0b"s), "a\0\0b"s);
  // 16384 + 16383 is 32767, the longest text allowed; two halves make 32768 and raise.
  const std::string half(16384, 'a');
  EXPECT_EQ(Concatenate(half, std::string(16383, 'b')).size(), 32767u);
  EXPECT_RAISES(Concatenate(half, half), k5);
}

// The backquote and the brace sit just outside a to z in ASCII, so a range check that is off by
// one would change them.
TEST(UpperCase, AsciiAndCodePage850Pairs) {
  struct Row {
    std::string text;
    std::string upper;
  } rows[] = {
      {"ceres", "CERES"},
      {"Ceres 1 (A801 AA)", "CERES 1 (A801 AA)"},
      {"`az{@[", "`AZ{@["},
      {"\x84", "\x8E"},  // a-diaeresis
      {"\x8E", "\x8E"},  // its capital stays
      {"\x81\x9A", "\x9A\x9A"},
      {"\x87\x80", "\x80\x80"},
      {"\xA4\xA5", "\xA5\xA5"},
      {"\xEC\xED", "\xED\xED"},
      // Three capitals are plain ASCII letters.
      {"\x98\xA6\xA7", "YAO"},
      // Bytes in no pair stay.
      {"\x7F\x8F\x9C\xB0\xE1\xFF", "\x7F\x8F\x9C\xB0\xE1\xFF"},
      {"a\0b"s, "A\0B"s},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(UpperCase(row.text), row.upper);
  }
}

// Every byte, against the pair list written out once more.
TEST(UpperCaseChar, WholeTable) {
  const int pairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7},
      {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4},
      {0x8B, 0xD8}, {0x8C, 0xD7}, {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2},
      {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA}, {0x97, 0xEB}, {0x98, 0x59},
      {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},
      {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
      {0xE7, 0xE8}, {0xEC, 0xED},
  };
  for (int c = 0; c < 256; ++c) {
    int expected = c >= 'a' && c <= 'z' ? c - 32 : c;
    for (const auto& pair : pairs) {
      if (c == pair[0]) expected = pair[1];
    }
    SCOPED_TRACE(c);
    // char may be signed: without the cast 0x9A would compare as -102 and not as 154.
    EXPECT_EQ(static_cast<unsigned char>(UpperCaseChar(static_cast<char>(c))),
              expected);
  }
}

// The second argument is a set of characters, not a sequence, and may hold the zero byte. Blanks
// inside the text stay, as in "van Gogh".
TEST(Trim, RemovesTheGivenCharactersAtBothEnds) {
  struct Row {
    std::string text;
    std::string blanks;
    std::string trimmed;
  };
  const Row rows[] = {
      {"  433 \t", " \t", "433"},
      {"\tCeres\t", " \t", "Ceres"},
      {"\tCeres\t", " ", "\tCeres\t"},
      {"  van Gogh  ", " ", "van Gogh"},
      {"    ", " ", ""},
      {"", " ", ""},
      {"Eros\0\0"s, " \0"s, "Eros"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Trim(row.text, row.blanks), row.trimmed);
  }
  EXPECT_EQ(Trim("  x  "), "x");
}

// The start and the end of a long text stay; the end gets the odd column.
TEST(ElideMiddle, KeepsBothEndsAroundThreeDots) {
  struct Row {
    std::string text;
    std::size_t width;
    std::string elided;
  };
  // The dots take 3 columns and the rest is halved: width 17 leaves 14, so 7 and 7; width 10
  // leaves 7, so 3 in front and 4 behind. Below 3 the dots themselves are cut to the width.
  const Row rows[] = {
      {"vantrel: 123456789", 18, "vantrel: 123456789"},
      {"vantrel: 123456789", 17, "vantrel...3456789"},
      {"vantrel: 123456789", 11, "vant...6789"},
      {"vantrel: 123456789", 10, "van...6789"},
      {"abcdef", 4, "...f"},
      {"abcdef", 3, "..."},
      {"abcdef", 2, ".."},
      {"abcdef", 0, ""},
      {"", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + " " + std::to_string(row.width));
    EXPECT_EQ(ElideMiddle(row.text, row.width), row.elided);
  }
}

// A name from a damaged file can neither break a message line nor send
// the terminal a sequence; backslashes and code page 850 stay.
TEST(EscapedControlBytes, ControlBytesAsHexEverythingElseAsItIs) {
  struct Row {
    std::string text;
    std::string escaped;
  };
  const Row rows[] = {
      {"c:\\elm", "c:\\elm"},
      {"a\x1b[2Jb", "a\\x1B[2Jb"},
      {"x\ny\r", "x\\x0Ay\\x0D"},
      {std::string("\0\x7f", 2), "\\x00\\x7F"},
      {"\x84ko \t", "\x84ko \\x09"},
      {"", ""},
  };
  for (const Row& row : rows) {
    // The escaped form goes into the trace, since the raw text would send its ESC byte to the
    // terminal.
    SCOPED_TRACE(row.escaped);
    EXPECT_EQ(EscapedControlBytes(row.text), row.escaped);
  }
}

}  // namespace
