// Console key events to keys: the BIOS's extended codes for the keys that
// Shift, Ctrl and Alt change, code page 850 for the characters.
#include "shell/console/key_events_windows.h"

#include "shell/base/code_page_windows.h"

namespace {

// The extended code a PC gives for Shift+Tab.
constexpr std::uint8_t kScanShiftTab = 15;

struct ModifiedKey {
  std::uint8_t scan, shift, ctrl, alt;
};

// The extended codes of a PC's BIOS for the keys that change with Shift,
// Ctrl or Alt; F1-F10 follow a rule of their own.
constexpr ModifiedKey kModifiedKeys[] = {
    {87, 135, 137, 139},  // F11 (133 unmodified)
    {88, 136, 138, 140},  // F12 (134)
    {71, 71, 119, 151},   // Home
    {72, 72, 141, 152},   // Up
    {73, 73, 132, 153},   // PgUp
    {75, 75, 115, 155},   // Left
    {76, 76, 143, 76},    // the keypad's 5
    {77, 77, 116, 157},   // Right
    {79, 79, 117, 159},   // End
    {80, 80, 145, 160},   // Down
    {81, 81, 118, 161},   // PgDn
    {82, 82, 146, 162},   // Ins
    {83, 83, 147, 163},   // Del
};

std::uint8_t ExtendedCode(std::uint8_t scan, bool shift, bool ctrl, bool alt) {
  if (scan >= kScanF1 && scan <= kScanF10) {
    if (alt) return static_cast<std::uint8_t>(scan + 45);
    if (ctrl) return static_cast<std::uint8_t>(scan + 35);
    if (shift) return static_cast<std::uint8_t>(scan + 25);
    return scan;
  }
  for (const ModifiedKey& key : kModifiedKeys) {
    if (key.scan != scan) continue;
    if (alt) return key.alt;
    if (ctrl) return key.ctrl;
    if (shift) return key.shift;
    if (scan == 87) return kScanF11;
    if (scan == 88) return kScanF12;
    return scan;
  }
  return scan;
}

std::optional<Key> CharacterKey(wchar_t c) {
  const std::optional<std::uint8_t> byte = Cp850FromUtf16(c);
  if (!byte) return std::nullopt;
  return CharKey(*byte);
}

// The keypad's keys (the grey ones carry ENHANCED_KEY): with Alt held they
// type a character code digit by digit.
bool IsKeypadKey(const KEY_EVENT_RECORD& event) {
  const WORD vk = event.wVirtualKeyCode;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return true;
  const bool grey = (event.dwControlKeyState & ENHANCED_KEY) != 0;
  return !grey && event.wVirtualScanCode >= 71 && event.wVirtualScanCode <= 83;
}

}  // namespace

std::optional<Key> KeyFromEvent(const KEY_EVENT_RECORD& event) {
  const DWORD state = event.dwControlKeyState;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const wchar_t c = event.uChar.UnicodeChar;
  if (!event.bKeyDown) {
    if (event.wVirtualKeyCode == VK_MENU && c != 0) return CharacterKey(c);
    return std::nullopt;
  }
  switch (event.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CANCEL:  // Ctrl+Break
    case VK_PAUSE:
      return std::nullopt;
    default:
      break;
  }
  const auto scan = static_cast<std::uint8_t>(event.wVirtualScanCode);
  const bool alt_alone = alt && !ctrl;  // Ctrl and Alt together are AltGr
  if (alt_alone && IsKeypadKey(event)) return std::nullopt;
  if (c != 0 && !alt_alone) {
    if (c == L'\t' && shift && !ctrl) return ExtendedKey(kScanShiftTab);
    return CharacterKey(c);
  }
  if (c == 0 && !alt_alone) {
    // Wine's console gives these keys without their character.
    switch (event.wVirtualKeyCode) {
      case VK_ESCAPE: return CharKey(kCharEsc);
      case VK_RETURN: return CharKey(kCharEnter);
      case VK_BACK: return CharKey(kCharBackspace);
      case VK_TAB: return shift ? ExtendedKey(kScanShiftTab) : CharKey(kCharTab);
      default: break;
    }
  }
  if (c != 0) {
    // Alt with the digit row (1 to 0, -, =) gives 120 to 131, with any
    // other key its scan code.
    if (scan >= 2 && scan <= 13) return ExtendedKey(static_cast<std::uint8_t>(scan + 118));
    return ExtendedKey(scan);
  }
  return ExtendedKey(ExtendedCode(scan, shift, ctrl, alt));
}
