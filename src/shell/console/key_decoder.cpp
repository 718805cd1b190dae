// Key decoding tables, one row per sequence, grouped by terminal family.
#include "shell/console/key_decoder.h"

#include <cstdint>

namespace {

struct SequenceRow {
  std::string_view bytes;
  Key key;
};

constexpr Key Ext(std::uint8_t scan) { return ExtendedKey(scan); }

// Several families share a row; a sequence is listed once, under the first
// family that sends it.
constexpr SequenceRow kSequences[] = {
    // xterm (and most terminals that copy it: VTE, konsole, kitty, alacritty,
    // iTerm2), normal and application cursor modes.
    {"\x1b[A", Ext(kScanUp)},
    {"\x1b[B", Ext(kScanDown)},
    {"\x1b[C", Ext(kScanRight)},
    {"\x1b[D", Ext(kScanLeft)},
    {"\x1b[H", Ext(kScanHome)},
    {"\x1b[F", Ext(kScanEnd)},
    {"\x1bOA", Ext(kScanUp)},
    {"\x1bOB", Ext(kScanDown)},
    {"\x1bOC", Ext(kScanRight)},
    {"\x1bOD", Ext(kScanLeft)},
    {"\x1bOH", Ext(kScanHome)},
    {"\x1bOF", Ext(kScanEnd)},
    {"\x1b[2~", Ext(kScanIns)},
    {"\x1b[3~", Ext(kScanDel)},
    {"\x1b[5~", Ext(kScanPgUp)},
    {"\x1b[6~", Ext(kScanPgDn)},
    {"\x1bOP", Ext(kScanF1)},
    {"\x1bOQ", Ext(kScanF1 + 1)},
    {"\x1bOR", Ext(kScanF1 + 2)},
    {"\x1bOS", Ext(kScanF1 + 3)},
    {"\x1b[15~", Ext(kScanF1 + 4)},
    {"\x1b[17~", Ext(kScanF1 + 5)},
    {"\x1b[18~", Ext(kScanF1 + 6)},
    {"\x1b[19~", Ext(kScanF1 + 7)},
    {"\x1b[20~", Ext(kScanF1 + 8)},
    {"\x1b[21~", Ext(kScanF10)},
    {"\x1b[23~", Ext(kScanF11)},
    {"\x1b[24~", Ext(kScanF12)},
    {"\x1b[1;5D", Ext(kScanCtrlLeft)},
    {"\x1b[1;5C", Ext(kScanCtrlRight)},
    {"\x1b[1;5F", Ext(kScanCtrlEnd)},
    {"\x1b[1;5H", Ext(kScanCtrlHome)},
    {"\x1b[6;5~", Ext(kScanCtrlPgDn)},
    {"\x1b[5D", Ext(kScanCtrlLeft)},  // xterm before modifiers took "1;"
    {"\x1b[5C", Ext(kScanCtrlRight)},
    {"\x1bO5D", Ext(kScanCtrlLeft)},
    {"\x1bO5C", Ext(kScanCtrlRight)},
    // The numeric keypad in application mode (a terminal left in it by an
    // earlier program): its keys are the characters printed on them.
    {"\x1bOM", CharKey(kCharEnter)},
    {"\x1bOj", CharKey('*')},
    {"\x1bOk", CharKey('+')},
    {"\x1bOm", CharKey('-')},
    {"\x1bOn", CharKey('.')},
    {"\x1bOo", CharKey('/')},
    {"\x1bOp", CharKey('0')},
    {"\x1bOq", CharKey('1')},
    {"\x1bOr", CharKey('2')},
    {"\x1bOs", CharKey('3')},
    {"\x1bOt", CharKey('4')},
    {"\x1bOu", CharKey('5')},
    {"\x1bOv", CharKey('6')},
    {"\x1bOw", CharKey('7')},
    {"\x1bOx", CharKey('8')},
    {"\x1bOy", CharKey('9')},
    // Ctrl+Backspace only where the terminal reports it apart from
    // Backspace (xterm's modifyOtherKeys, the fixterms/kitty form).
    {"\x1b[27;5;127~", CharKey(kCharCtrlBackspace)},
    {"\x1b[127;5u", CharKey(kCharCtrlBackspace)},
    // VT220 editing keypad (also screen, tmux and the Linux console).
    {"\x1b[1~", Ext(kScanHome)},
    {"\x1b[4~", Ext(kScanEnd)},
    // rxvt and urxvt.
    {"\x1b[7~", Ext(kScanHome)},
    {"\x1b[8~", Ext(kScanEnd)},
    {"\x1b[11~", Ext(kScanF1)},
    {"\x1b[12~", Ext(kScanF1 + 1)},
    {"\x1b[13~", Ext(kScanF1 + 2)},
    {"\x1b[14~", Ext(kScanF1 + 3)},
    {"\x1bOd", Ext(kScanCtrlLeft)},
    {"\x1bOc", Ext(kScanCtrlRight)},
    {"\x1b[7^", Ext(kScanCtrlHome)},
    {"\x1b[8^", Ext(kScanCtrlEnd)},
    {"\x1b[6^", Ext(kScanCtrlPgDn)},
    // Linux console: F1-F5 (F6 on are xterm's).
    {"\x1b[[A", Ext(kScanF1)},
    {"\x1b[[B", Ext(kScanF1 + 1)},
    {"\x1b[[C", Ext(kScanF1 + 2)},
    {"\x1b[[D", Ext(kScanF1 + 3)},
    {"\x1b[[E", Ext(kScanF1 + 4)},
    // tmux and GNU screen send the xterm and VT220 forms above (tmux with
    // its default extended keys, also for Ctrl+arrows); nothing of their own.
};

constexpr Key kUnknownSequence = ExtendedKey(0);
constexpr char kEsc = '\x1b';

Decoded Found(Key key, size_t length) {
  return {DecodeStatus::kFound, key, static_cast<int>(length)};
}

Decoded Partial() { return {DecodeStatus::kPartial, {}, 0}; }

// A control sequence not in the table: ESC [ parameters, intermediates,
// one final byte. Consumed whole so that its bytes never become typed text.
Decoded SkipControlSequence(std::string_view bytes) {
  for (size_t i = 2; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x40 && b <= 0x7e) return Found(kUnknownSequence, i + 1);
    if (b < 0x20 || b > 0x3f) return Found(CharKey(kCharEsc), 1);  // not a sequence after all
  }
  return Partial();
}

Decoded DecodeEscape(std::string_view bytes) {
  bool partial = false;
  for (const SequenceRow& row : kSequences) {
    if (bytes.starts_with(row.bytes)) return Found(row.key, row.bytes.size());
    if (row.bytes.starts_with(bytes)) partial = true;
  }
  if (partial || bytes.size() == 1) return Partial();
  if (bytes[1] == '[') return SkipControlSequence(bytes);
  if (bytes[1] == 'O') return Found(kUnknownSequence, 3);  // SS3 and one byte
  // Esc then an ordinary key (Alt+key in most terminals): Esc alone.
  return Found(CharKey(kCharEsc), 1);
}

}  // namespace

Decoded DecodeKey(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == static_cast<unsigned char>(kEsc)) return DecodeEscape(bytes);
  // The terminal's Backspace sends DEL or Ctrl+H depending on its settings;
  // both erase to the left, as the PC's Backspace does.
  if (first == 0x7f) return Found(CharKey(kCharBackspace), 1);
  // Ctrl+2 (and Ctrl+Space) send NUL in terminals; the PC gives it as an
  // extended key of its own.
  if (first == 0) return Found(ExtendedKey(kScanCtrl2), 1);
  return Found(CharKey(first), 1);
}

Decoded TimedOutEsc() { return Found(CharKey(kCharEsc), 1); }
