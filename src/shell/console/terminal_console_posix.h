// The terminal's halves on POSIX: keys from a terminal in raw mode (escape
// sequences decoded, a lone Esc settled by timeout) and the screen model
// drawn with ECMA-48 sequences, a frame at a time, only what changed.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/console/console_device.h"
#include "shell/console/frame.h"
#include "shell/console/screen.h"
#include "shell/console/system_console.h"

// Waits this long after an Esc for the rest of a sequence; a terminal sends
// a sequence's bytes together, a person cannot type a second key that fast.
constexpr int kEscTimeoutMilliseconds = 30;

// Raw mode for as long as it lives; the original modes come back in the
// destructor and, through the signal hook, when SIGTERM or SIGHUP arrives.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  // Raw mode again after the program was stopped and continued (the
  // terminal had its own modes meanwhile).
  void Reapply();

 private:
  int fd_;
  bool active_ = false;
  termios original_{};
  termios raw_{};
};

// Keys from a terminal: bytes read in bulk into a buffer, one key taken
// from it per call.
class TerminalKeys final : public ConsoleKeys {
 public:
  explicit TerminalKeys(int fd);
  KeyRead NextKey(bool wait) override;
  void Discard() override;

 private:
  bool ReadAvailable(int timeout_milliseconds);
  KeyRead TakeDecoded(bool esc_timed_out);

  int fd_;
  RawMode raw_mode_;
  std::string buffer_;
  std::int64_t last_read_us_ = 0;
  std::int64_t partial_since_us_ = 0;
  bool ended_ = false;
  int continues_seen_ = 0;
};

// The screen on a terminal.
class TerminalScreen final : public ConsoleScreen {
 public:
  explicit TerminalScreen(int fd);
  // Scroll region, cursor shape and cursor back to the terminal's defaults;
  // the last frame stays on the screen.
  ~TerminalScreen() override;
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Read again after SIGWINCH and after the program was continued.
  ScreenSize Size() override;
  void Show(const Screen& screen, bool waiting) override;
  void Beep() override;
  void SetInsertCursor(bool insert) override;

 private:
  void Send(std::string_view bytes);

  int fd_;
  ScreenSize size_;
  bool have_frame_ = false;
  Screen shown_;
  std::int64_t last_frame_us_ = 0;
  bool insert_cursor_ = false;
  int continues_seen_ = 0;
};

// The terminal's size from TIOCGWINSZ; 25 x 80 when it gives none.
ScreenSize TerminalSize(int fd);
