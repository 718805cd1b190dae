// The Windows console's halves: keys from its input events, whose PC scan
// codes are the program's own key codes, and the screen model drawn through
// virtual-terminal sequences where the console takes them, else through the
// console output API, one byte per cell in code page 850. The console's
// modes, code pages and cursor come back on every way out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "shell/console/console_device.h"
#include "shell/console/screen.h"
#include "shell/console/system_console.h"

// Keys from the console input: processed, line and echo input off (Ctrl+C
// is a key, nothing is echoed), window events on, for as long as it lives.
class WindowsConsoleKeys final : public ConsoleKeys {
 public:
  explicit WindowsConsoleKeys(HANDLE input);
  ~WindowsConsoleKeys() override;
  WindowsConsoleKeys(const WindowsConsoleKeys&) = delete;
  WindowsConsoleKeys& operator=(const WindowsConsoleKeys&) = delete;

  // As ConsoleDevice::NextKey. A wait also ends without a key for a
  // resize and for a console control event.
  KeyRead NextKey(bool wait) override;
  void Discard() override;
  // True once after the console reported a new buffer size.
  bool TakeResize() override;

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

// How the screen goes to the console.
enum class ConsoleDrawing {
  // Virtual-terminal sequences where the console takes the mode (Windows
  // 10 and later), else the console output API.
  kSequencesWhereTaken,
  // Always the console output API.
  kOutputApi,
};

// The drawing that VANTREL_CONSOLE_DRAWING asks for: "api" the console
// output API, for a console that takes the virtual-terminal mode but does
// not draw the sequences as Windows does (the tests run under one);
// anything else, or unset, the sequences where taken.
ConsoleDrawing ConsoleDrawingFromEnvironment();

// The screen on the console window: its size is the window's, its rows the
// window's rows from where the window stood at the start. The output mode
// is set here and put back in the destructor.
class WindowsConsoleScreen final : public ConsoleScreen {
 public:
  WindowsConsoleScreen(HANDLE output, ConsoleDrawing drawing);
  // Output mode and cursor shape back; the last frame stays, and the
  // cursor goes to a row of its own below it.
  ~WindowsConsoleScreen() override;
  WindowsConsoleScreen(const WindowsConsoleScreen&) = delete;
  WindowsConsoleScreen& operator=(const WindowsConsoleScreen&) = delete;

  // The window's size, read again after a resize event and every so often
  // (a window that grows taller than its buffer sends no event).
  ScreenSize Size() override;
  void NoteResize() override { size_stale_ = true; }
  void Show(const Screen& screen, bool waiting) override;
  void Beep() override;
  void SetInsertCursor(bool insert) override;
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

// Code page 850 on the console, input and output, while it lives: what the
// program writes to the console by other ways (standard error) shows in
// the program's code page too.
class WindowsConsoleCodePages final : public ConsoleSession {
 public:
  WindowsConsoleCodePages();
  ~WindowsConsoleCodePages() override;
  WindowsConsoleCodePages(const WindowsConsoleCodePages&) = delete;
  WindowsConsoleCodePages& operator=(const WindowsConsoleCodePages&) = delete;

 private:
  UINT input_ = 0;
  UINT output_ = 0;
};

// A console handle (else a file, a pipe or the null device).
bool IsConsoleHandle(HANDLE handle);
