// The Windows console's key events to the program's keys.
#include "shell/console/key_events_windows.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds Windows key event records by hand and checks which key, if any, KeyFromEvent makes of
// them. Table rows go through Press, which fills in the record, and the result is compared with
// the row's expected key. Events that carry a character are mostly expected as a code page 850
// byte, and the others as an extended key derived from the scan code and the modifiers. An empty
// optional means that the event gives no key.
constexpr DWORD kNone = 0;
constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl. The pair has to be told apart from a
// real Ctrl or Alt combination, or '@' on a German keyboard would be lost.
constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
// Set for the separate arrow and editing keys, and clear for the same virtual keys on the numeric
// keypad. It matters while Alt is held: Alt+Del with the flag gives a key, but keypad Right
// without it gives none.
constexpr DWORD kGrey = ENHANCED_KEY;

// The fields from vk to state are the event's input, and key is the expected result. A c of 0
// means that the event brings no character.
struct KeyRow {
  const char* name;
  WORD vk;
  WORD scan;
  wchar_t c;
  DWORD state;
  std::optional<Key> key;
};

// Copies only the input fields. The record is zeroed first, and the press is the default because
// just the release test needs the other case.
KEY_EVENT_RECORD Press(const KeyRow& row, bool down = true) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = down;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = row.vk;
  event.wVirtualScanCode = row.scan;
  event.uChar.UnicodeChar = row.c;
  event.dwControlKeyState = row.state;
  return event;
}

constexpr Key Ext(std::uint8_t scan) { return ExtendedKey(scan); }

TEST(KeyFromEvent, KeysAsAPcGivesThem) {
  // The expected code is often not the scan code of the event. F1 stays 59 alone but becomes 84
  // with Shift and 94 with Ctrl, and F11 arrives as 87 and becomes 133. Shift leaves Left at 75,
  // while Ctrl turns it into 115. Alt takes precedence over a plain character, so Alt+X gives 45
  // and not 'x'.
  const KeyRow rows[] = {
      // Characters, control characters and the keys that carry one.
      {"a", 'A', 30, L'a', kNone, CharKey('a')},
      {"Z", 'Z', 44, L'Z', kShift, CharKey('Z')},
      {"Enter", VK_RETURN, 28, L'\r', kNone, CharKey(13)},
      {"Esc", VK_ESCAPE, 1, 27, kNone, CharKey(27)},
      {"Backspace", VK_BACK, 14, 8, kNone, CharKey(8)},
      {"Ctrl+Backspace", VK_BACK, 14, 127, kCtrl, CharKey(127)},
      {"Tab", VK_TAB, 15, L'\t', kNone, CharKey(9)},
      {"Shift+Tab", VK_TAB, 15, L'\t', kShift, Ext(15)},
      {"Ctrl+C", 'C', 46, 3, kCtrl, CharKey(3)},
      {"Ctrl+B", 'B', 48, 2, kCtrl, CharKey(2)},
      {"Ctrl+]", VK_OEM_6, 27, 29, kCtrl, CharKey(29)},
      {"keypad 7, NumLock on", VK_NUMPAD7, 71, L'7', kNone, CharKey('7')},
      // Code page 850.
      {"e-acute", 0xde, 26, L'\u00e9', kNone, CharKey(0x82)},
      {"u-diaeresis", 0xba, 26, L'\u00fc', kNone, CharKey(0x81)},
      {"AltGr+Q on a German keyboard", 'Q', 16, L'@', kAltGr, CharKey('@')},
      {"AltGr+sharp s: backslash", 0xdb, 12, L'\\', kAltGr, CharKey('\\')},
      {"euro sign: not in the code page", 'E', 18, L'\u20ac', kAltGr, std::nullopt},
      // Wine's console gives these without their character.
      {"Esc (Wine)", VK_ESCAPE, 1, 0, kNone, CharKey(27)},
      {"Enter (Wine)", VK_RETURN, 28, 0, kNone, CharKey(13)},
      {"Backspace (Wine)", VK_BACK, 14, 0, kNone, CharKey(8)},
      // Keys without a character: their scan code.
      {"Up", VK_UP, 72, 0, kGrey, Ext(72)},
      {"Up (Wine: not marked grey)", VK_UP, 72, 0, kNone, Ext(72)},
      {"Left", VK_LEFT, 75, 0, kGrey, Ext(75)},
      {"Home", VK_HOME, 71, 0, kGrey, Ext(71)},
      {"End", VK_END, 79, 0, kGrey, Ext(79)},
      {"PgDn", VK_NEXT, 81, 0, kGrey, Ext(81)},
      {"Ins", VK_INSERT, 82, 0, kGrey, Ext(82)},
      {"Del", VK_DELETE, 83, 0, kGrey, Ext(83)},
      {"keypad Del, NumLock off", VK_DELETE, 83, 0, kNone, Ext(83)},
      {"F1", VK_F1, 59, 0, kNone, Ext(59)},
      {"F10", VK_F10, 68, 0, kNone, Ext(68)},
      {"F11", VK_F11, 87, 0, kNone, Ext(133)},
      {"F12", VK_F12, 88, 0, kNone, Ext(134)},
      {"Ctrl+2", '2', 3, 0, kCtrl, Ext(3)},
      // Changed by Shift, Ctrl and Alt as the BIOS changes them.
      {"Ctrl+Left", VK_LEFT, 75, 0, kCtrl | kGrey, Ext(115)},
      {"Ctrl+Right", VK_RIGHT, 77, 0, kCtrl | kGrey, Ext(116)},
      {"Ctrl+End", VK_END, 79, 0, kCtrl | kGrey, Ext(117)},
      {"Ctrl+PgDn", VK_NEXT, 81, 0, kCtrl | kGrey, Ext(118)},
      {"Ctrl+Home", VK_HOME, 71, 0, kCtrl | kGrey, Ext(119)},
      {"Ctrl+PgUp", VK_PRIOR, 73, 0, kCtrl | kGrey, Ext(132)},
      {"Ctrl+Up", VK_UP, 72, 0, kCtrl | kGrey, Ext(141)},
      {"Shift+Left", VK_LEFT, 75, 0, kShift | kGrey, Ext(75)},
      {"Alt+Del", VK_DELETE, 83, 0, kAlt | kGrey, Ext(163)},
      {"Shift+F1", VK_F1, 59, 0, kShift, Ext(84)},
      {"Ctrl+F1", VK_F1, 59, 0, kCtrl, Ext(94)},
      {"Alt+F10", VK_F10, 68, 0, kAlt, Ext(113)},
      {"Shift+F12", VK_F12, 88, 0, kShift, Ext(136)},
      {"Alt+F11", VK_F11, 87, 0, kAlt, Ext(139)},
      {"Alt+X", 'X', 45, L'x', kAlt, Ext(45)},
      {"Alt+1", '1', 2, L'1', kAlt, Ext(120)},
      {"Alt+=", VK_OEM_PLUS, 13, L'=', kAlt, Ext(131)},
      // No key at all.
      {"Shift alone", VK_SHIFT, 42, 0, kShift, std::nullopt},
      {"Ctrl alone", VK_CONTROL, 29, 0, kCtrl, std::nullopt},
      {"Alt alone", VK_MENU, 56, 0, kAlt, std::nullopt},
      {"Caps Lock", VK_CAPITAL, 58, 0, kNone, std::nullopt},
      {"Ctrl+Break (an event, not a key)", VK_CANCEL, 70, 0, kCtrl, std::nullopt},
      {"keypad 6 with Alt held", VK_NUMPAD6, 77, 0, kAlt, std::nullopt},
      {"keypad Right with Alt held, NumLock off", VK_RIGHT, 77, 0, kAlt, std::nullopt},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Both sides are optionals, so the rows without a key are checked by the same comparison.
    EXPECT_EQ(KeyFromEvent(Press(row)), row.key);
  }
}

TEST(KeyFromEvent, ReleasesGiveNoKeyButAltsKeypadCharacter) {
  // An ordinary release must give nothing, or each keystroke would count twice. The empty braces
  // fill the expected key, which Press does not read.
  EXPECT_EQ(KeyFromEvent(Press({"a", 'A', 30, L'a', kNone, {}}, false)), std::nullopt);
  EXPECT_EQ(KeyFromEvent(Press({"Up", VK_UP, 72, 0, kGrey, {}}, false)), std::nullopt);
  // Alt held, 1 3 0 on the keypad, Alt let go: e-acute comes with the release.
  EXPECT_EQ(KeyFromEvent(Press({"Alt up", VK_MENU, 56, L'\u00e9', kNone, {}}, false)),
            CharKey(0x82));
}

}  // namespace
