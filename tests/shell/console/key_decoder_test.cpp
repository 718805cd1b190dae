// Key decoding: byte sequences of each terminal family, partial sequences,
// Esc, and the single bytes with a meaning of their own.
#include "shell/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes byte strings to DecodeKey and checks the status, the key and the number of bytes that
// belong to it. Three table tests share this row type, whose first field is a terminal family in
// one table and a plain description in the others. The length matters as much as the key, since it
// marks where the next key starts in the same bytes. Unfinished sequences have a test of their
// own, as they give a status but no key to compare.
struct Row {
  const char* family;
  std::string bytes;
  Key key;
  int length;
};

// Spells out control and high bytes so that a trace never sends a raw escape sequence to the
// terminal showing it. The loop variable is unsigned so that 0xe9 is 233 and not a negative number
// where char is signed.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "ESC";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x" + std::to_string(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

constexpr Key Ext(std::uint8_t scan) { return ExtendedKey(scan); }

TEST(KeyDecoder, SequencesOfEachTerminalFamily) {
  // Different sequences must lead to one key: Home is scan code 71 whether it arrives as ESC [ H,
  // ESC O H, ESC [ 1 ~ or ESC [ 7 ~. The length counts every byte including the ESC, so ESC [ 1 ;
  // 5 D, which is Ctrl+Left, has six.
  const Row rows[] = {
      {"xterm", "\x1b[A", Ext(72), 3},
      {"xterm", "\x1b[B", Ext(80), 3},
      {"xterm", "\x1b[C", Ext(77), 3},
      {"xterm", "\x1b[D", Ext(75), 3},
      {"xterm", "\x1b[H", Ext(71), 3},
      {"xterm", "\x1b[F", Ext(79), 3},
      {"xterm app cursor", "\x1bOA", Ext(72), 3},
      {"xterm app cursor", "\x1bOD", Ext(75), 3},
      {"xterm app cursor", "\x1bOH", Ext(71), 3},
      {"xterm app cursor", "\x1bOF", Ext(79), 3},
      {"xterm", "\x1b[2~", Ext(82), 4},
      {"xterm", "\x1b[3~", Ext(83), 4},
      {"xterm", "\x1b[5~", Ext(73), 4},
      {"xterm", "\x1b[6~", Ext(81), 4},
      {"xterm", "\x1bOP", Ext(59), 3},
      {"xterm", "\x1bOS", Ext(62), 3},
      {"xterm", "\x1b[15~", Ext(63), 5},
      {"xterm", "\x1b[21~", Ext(68), 5},
      {"xterm", "\x1b[23~", Ext(133), 5},
      {"xterm", "\x1b[24~", Ext(134), 5},
      {"xterm", "\x1b[1;5D", Ext(115), 6},
      {"xterm", "\x1b[1;5C", Ext(116), 6},
      {"xterm", "\x1b[1;5F", Ext(117), 6},
      {"xterm", "\x1b[1;5H", Ext(119), 6},
      {"xterm", "\x1b[6;5~", Ext(118), 6},
      {"xterm keypad", "\x1bOM", CharKey(13), 3},
      {"xterm keypad", "\x1bOp", CharKey('0'), 3},
      {"xterm keypad", "\x1bOy", CharKey('9'), 3},
      {"xterm keypad", "\x1bOn", CharKey('.'), 3},
      {"xterm modifyOtherKeys", "\x1b[27;5;127~", CharKey(127), 11},
      {"kitty", "\x1b[127;5u", CharKey(127), 8},
      {"VT220", "\x1b[1~", Ext(71), 4},
      {"VT220", "\x1b[4~", Ext(79), 4},
      {"rxvt", "\x1b[7~", Ext(71), 4},
      {"rxvt", "\x1b[8~", Ext(79), 4},
      {"rxvt", "\x1b[11~", Ext(59), 5},
      {"rxvt", "\x1b[14~", Ext(62), 5},
      {"rxvt", "\x1bOd", Ext(115), 3},
      {"rxvt", "\x1bOc", Ext(116), 3},
      {"rxvt", "\x1b[7^", Ext(119), 4},
      {"rxvt", "\x1b[8^", Ext(117), 4},
      {"rxvt", "\x1b[6^", Ext(118), 4},
      {"linux", "\x1b[[A", Ext(59), 4},
      {"linux", "\x1b[[E", Ext(63), 4},
      {"linux", "\x1b[17~", Ext(64), 5},
      // What tmux 3 sends inside its panes (TERM=tmux-256color / screen).
      {"tmux", "\x1b[1~", Ext(71), 4},
      {"tmux", "\x1b[4~", Ext(79), 4},
      {"tmux", "\x1b[1;5D", Ext(115), 6},
      {"tmux", "\x1b[6;5~", Ext(118), 6},
      {"tmux", "\x1bOP", Ext(59), 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.family) + " " + Printable(row.bytes));
    // The extra byte shows that decoding stops at the end of the sequence, as the expected length
    // leaves it out.
    const Decoded decoded = DecodeKey(row.bytes + "x");  // the next key waits behind
    EXPECT_EQ(decoded.status, DecodeStatus::kFound);
    EXPECT_EQ(decoded.key, row.key);
    EXPECT_EQ(decoded.length, row.length);
  }
}

TEST(KeyDecoder, SingleBytes) {
  // DEL and Ctrl+H both become character 8. The NUL is built with a count because a plain literal
  // would give an empty string. For the two rows starting with ESC the length is 1, so the second
  // byte stays for the next call.
  const Row rows[] = {
      {"letter keeps its case", "z", CharKey('z'), 1},
      {"Enter", "\r", CharKey(13), 1},
      {"Ctrl+J", "\n", CharKey(10), 1},
      {"Ctrl+C", "\x03", CharKey(3), 1},
      {"Backspace as DEL", "\x7f", CharKey(8), 1},
      {"Backspace as Ctrl+H", "\x08", CharKey(8), 1},
      {"Tab", "\t", CharKey(9), 1},
      {"Ctrl+2 sends NUL", std::string(1, '\0'), Ext(3), 1},
      {"byte above 127", "\xe9", CharKey(0xe9), 1},
      {"Alt+x is Esc, then x", "\x1bx", CharKey(27), 1},
      {"Esc Esc: the first alone", "\x1b\x1b", CharKey(27), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.family);
    const Decoded decoded = DecodeKey(row.bytes);
    EXPECT_EQ(decoded.status, DecodeStatus::kFound);
    EXPECT_EQ(decoded.key, row.key);
    EXPECT_EQ(decoded.length, row.length);
  }
}

TEST(KeyDecoder, PartialSequencesWait) {
  // Each string could still grow into a full sequence: ESC [ 1 ; 5 needs only a final D to be
  // Ctrl+Left. Reporting a key too early would turn the remaining bytes into typed text.
  const char* rows[] = {"\x1b", "\x1b[", "\x1bO", "\x1b[1", "\x1b[1;", "\x1b[1;5",
                        "\x1b[2", "\x1b[27;5;12", "\x1b[[", "\x1b[12"};
  for (const char* bytes : rows) {
    SCOPED_TRACE(Printable(bytes));
    EXPECT_EQ(DecodeKey(bytes).status, DecodeStatus::kPartial);
  }
  EXPECT_EQ(DecodeKey("").status, DecodeStatus::kNone);
  // A lone ESC is partial to DecodeKey, and TimedOutEsc supplies the result that makes it the Esc
  // key, one byte long. The inner parentheses keep the macro from splitting the braces at their
  // commas.
  EXPECT_EQ(TimedOutEsc(), (Decoded{DecodeStatus::kFound, CharKey(27), 1}));
}

TEST(KeyDecoder, UnknownSequencesAreConsumedWhole) {
  // Unknown but complete sequences give extended key 0 and their full length. If only the ESC of
  // Shift+F5 were used up, the six characters "[15;2~" would follow as typed input.
  const Row rows[] = {
      {"Shift+F5", "\x1b[15;2~", Ext(0), 7},
      {"Alt+Up", "\x1b[1;3A", Ext(0), 6},
      {"SS3, unknown final", "\x1bOZ", Ext(0), 3},
      {"Shift+Tab", "\x1b[Z", Ext(0), 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.family);
    const Decoded decoded = DecodeKey(row.bytes + "a");
    EXPECT_EQ(decoded.status, DecodeStatus::kFound);
    EXPECT_EQ(decoded.key, row.key);
    EXPECT_EQ(decoded.length, row.length);
  }
}

}  // namespace
