// The Windows console: keys from its input events, whose PC scan codes are
// the program's own key codes, and the screen model drawn through
// virtual-terminal sequences where the console takes them, else through the
// console output API, one byte per cell in code page 850. The console's
// modes, code pages and cursor come back on every way out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "shell/console_device.h"
#include "shell/redirected_console.h"
#include "shell/screen.h"

// The key that one console key event stands for, as a PC's BIOS gives it:
// a character key in code page 850 (Ctrl+letters as their control codes,
// Enter 13, Ctrl+C 3, Ctrl+Backspace 127); a key without a character as an
// extended key with its scan code, changed by Shift, Ctrl or Alt as the
// BIOS changes it (Ctrl+Left 115, Shift+F1 84, F11 133, Alt+Del 163); Alt
// with a character key its scan code (Alt+X 45, Alt+1 120); Shift+Tab 15.
// AltGr (Ctrl and Alt together) keeps its character: it types '\' and '@'
// on many keyboards. nullopt for key releases (but the character that Alt
// and keypad digits make, which comes with Alt's release), lone Shift, Ctrl
// and Alt, keypad digits while Alt is held, Ctrl+Break (the console makes it
// an event; see signals_windows.h) and characters code page 850 lacks.
std::optional<Key> KeyFromEvent(const KEY_EVENT_RECORD& event);

// Keys from the console input: processed, line and echo input off (Ctrl+C
// is a key, nothing is echoed), window events on, for as long as it lives.
class WindowsConsoleKeys {
 public:
  explicit WindowsConsoleKeys(HANDLE input);
  ~WindowsConsoleKeys();
  WindowsConsoleKeys(const WindowsConsoleKeys&) = delete;
  WindowsConsoleKeys& operator=(const WindowsConsoleKeys&) = delete;

  // As ConsoleDevice::NextKey. A wait also ends without a key for a
  // resize and for a console control event.
  KeyRead NextKey(bool wait);
  void Discard();
  // True once after the console reported a new buffer size.
  bool TakeResize();

 private:
  enum class Events { kKeys, kResized, kWoken, kNothing, kEnded };
  Events ReadEvents(DWORD timeout_milliseconds);
  void TakeBreakKeysFromEvents();

  HANDLE input_;
  DWORD original_mode_ = 0;
  bool active_ = false;
  std::deque<Key> keys_;
  bool resized_ = false;
  bool ended_ = false;
  std::int64_t last_read_us_ = 0;
};

// The screen on the console window: its size is the window's, its rows the
// window's rows from where the window stood at the start.
class WindowsConsoleScreen {
 public:
  explicit WindowsConsoleScreen(HANDLE output);
  // Output mode and cursor shape back; the last frame stays, and the
  // cursor goes to a row of its own below it.
  ~WindowsConsoleScreen();
  WindowsConsoleScreen(const WindowsConsoleScreen&) = delete;
  WindowsConsoleScreen& operator=(const WindowsConsoleScreen&) = delete;

  // The window's size, read again after a resize event and every so often
  // (a window that grows taller than its buffer sends no event).
  ScreenSize Size();
  void NoteResize() { size_stale_ = true; }
  void Show(const Screen& screen, bool waiting);
  void Beep();
  void SetInsertCursor(bool insert);
  // Virtual-terminal sequences (else the console output API).
  bool DrawsWithSequences() const { return sequences_; }

 private:
  void ReadWindow();
  void DrawWithSequences(const Screen& screen);
  void DrawWithApi(const Screen& screen);
  void WriteText(std::wstring_view text);

  HANDLE output_;
  DWORD original_mode_ = 0;
  bool have_mode_ = false;
  bool sequences_ = false;
  CONSOLE_CURSOR_INFO original_cursor_{};
  WORD attributes_ = 0;
  COORD origin_{0, 0};
  ScreenSize size_;
  bool size_stale_ = false;
  std::int64_t last_size_check_us_ = 0;
  bool have_frame_ = false;
  Screen shown_;
  std::int64_t last_frame_us_ = 0;
  bool insert_cursor_ = false;
};

// The program's console device on Windows: the console or redirected
// streams, chosen per standard handle, code page 850 on the console while
// it lives.
class WindowsConsoleDevice final : public ConsoleDevice {
 public:
  WindowsConsoleDevice(HANDLE input, HANDLE output);

  ScreenSize Size() override;
  KeyRead NextKey(bool wait) override;
  void DiscardTypedAhead() override;
  bool InputIsLines() const override { return !keys_.has_value(); }
  std::optional<std::string> NextLine() override;
  void Show(const Screen& screen, bool waiting) override;
  void Beep() override;
  void SetInsertCursor(bool insert) override;
  void Emit(std::string_view text) override;
  void EmitLineBreak() override;
  bool BothStreamsAreConsole() const override { return keys_ && screen_; }
  bool ShowsScreen() const override { return screen_.has_value(); }

 private:
  // Declared first, so that the code pages come back after everything else
  // has been drawn.
  struct CodePages {
    explicit CodePages(bool console);
    ~CodePages();
    UINT input = 0;
    UINT output = 0;
  };
  CodePages code_pages_;
  std::optional<WindowsConsoleKeys> keys_;
  std::optional<ByteInput> bytes_;
  std::optional<WindowsConsoleScreen> screen_;
  std::optional<StreamOutput> stream_;
};

// A console handle (else a file, a pipe or the null device).
bool IsConsoleHandle(HANDLE handle);
