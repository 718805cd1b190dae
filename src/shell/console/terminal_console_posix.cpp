// Terminal keys and drawing: raw mode, bulk reads, Esc timeout, frames.
#include "shell/console/terminal_console_posix.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "shell/base/signals.h"
#include "shell/console/key_decoder.h"
#include "shell/console/redirected_console.h"

namespace {

// What the signal hook needs to put the terminal back, set before the hook
// can run. Plain data: the hook runs in a signal handler.
int restore_termios_fd = -1;
termios restore_termios{};
int restore_screen_fd = -1;

// Save the cursor, drop the scroll region (which homes the cursor), bring
// the cursor back; then the default cursor shape, cursor visible.
constexpr std::string_view kResetModes = "\x1b" "7\x1b[r\x1b" "8\x1b[0 q\x1b[?25h";

// Async-signal-safe: tcsetattr and write only.
void RestoreTerminalFromSignal() {
  if (restore_termios_fd >= 0) tcsetattr(restore_termios_fd, TCSANOW, &restore_termios);
  if (restore_screen_fd >= 0) {
    [[maybe_unused]] ssize_t n = ::write(restore_screen_fd, kResetModes.data(), kResetModes.size());
  }
}

// The frame clock: Show runs after every console operation, and a scan
// makes four of them per record. The coarse clock is read from memory
// without the time stamp counter (a few nanoseconds against 20-25 under a
// hypervisor); its steps of a few milliseconds are fine against a frame
// interval of 30.
std::int64_t FrameClockMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

std::int64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

ScreenSize TerminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    return {size.ws_row, size.ws_col};
  }
  return {25, 80};
}

RawMode::RawMode(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &original_) != 0) return;
  termios raw = original_;
  // Input: no SIGINT on a break condition; CR stays CR (Enter is 13 and
  // Ctrl+J is 10, two different keys); no parity check; all 8 bits; no
  // XON/XOFF, so Ctrl+S and Ctrl+Q are keys and never freeze the output.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  // Output as sent: frames position the cursor themselves and hold no LF.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // No echo (the program echoes the line itself); a byte at a time; no
  // Ctrl+V literal-next; no signals from keys, so Ctrl+C arrives as byte 3
  // (the break key), Ctrl+\ as 28 and Ctrl+Z as 26.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // read() returns as soon as one byte is there; waits go through poll().
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_ = raw;
  restore_termios = original_;
  restore_termios_fd = fd_;
  SetTerminationRestoreHook(RestoreTerminalFromSignal);
  // TCSANOW, not TCSAFLUSH: keys typed before the start stay typed ahead.
  active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
}

void RawMode::Reapply() {
  if (active_) tcsetattr(fd_, TCSANOW, &raw_);
}

RawMode::~RawMode() {
  if (!active_) return;
  tcsetattr(fd_, TCSADRAIN, &original_);
  restore_termios_fd = -1;
}

TerminalKeys::TerminalKeys(int fd) : fd_(fd), raw_mode_(fd), continues_seen_(ContinueCount()) {}

// Reads what the terminal has, waiting up to `timeout_milliseconds` (-1:
// without limit) for the first byte. False on a timeout, a signal or the end.
bool TerminalKeys::ReadAvailable(int timeout_milliseconds) {
  pollfd waiting[2] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  const int ready = poll(waiting, SignalWakeFd() >= 0 ? 2 : 1, timeout_milliseconds);
  last_read_us_ = MonotonicMicroseconds();
  if (ready <= 0) return false;
  if (waiting[1].revents != 0) {
    DrainSignalWake();  // a signal: the caller looks at it first
    return false;
  }
  char bytes[4096];
  const ssize_t n = ::read(fd_, bytes, sizeof bytes);
  if (n > 0) {
    buffer_.append(bytes, static_cast<size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) ended_ = true;  // hung up
  return false;
}

KeyRead TerminalKeys::TakeDecoded(bool esc_timed_out) {
  const Decoded decoded = esc_timed_out ? TimedOutEsc() : DecodeKey(buffer_);
  buffer_.erase(0, static_cast<size_t>(decoded.length));
  partial_since_us_ = 0;
  return {KeyStatus::kKey, decoded.key};
}

KeyRead TerminalKeys::NextKey(bool wait) {
  if (continues_seen_ != ContinueCount()) {
    continues_seen_ = ContinueCount();
    raw_mode_.Reapply();
  }
  for (;;) {
    const Decoded decoded = DecodeKey(buffer_);
    if (decoded.status == DecodeStatus::kFound) return TakeDecoded(false);
    const std::int64_t now = MonotonicMicroseconds();
    if (decoded.status == DecodeStatus::kPartial) {
      if (partial_since_us_ == 0) partial_since_us_ = now;
      const std::int64_t waited_ms = (now - partial_since_us_) / 1000;
      if (waited_ms >= kEscTimeoutMilliseconds || ended_) return TakeDecoded(true);
      if (!ReadAvailable(wait ? static_cast<int>(kEscTimeoutMilliseconds - waited_ms) : 0)) {
        if (!wait) return {KeyStatus::kNone, {}};
        if (PendingTerminationSignal() != 0) return {KeyStatus::kNone, {}};
      }
      continue;
    }
    if (ended_) return {KeyStatus::kEnd, {}};
    if (!wait) {
      // A polling loop would otherwise make a system call per record.
      if (now - last_read_us_ < kKeyReadIntervalMicroseconds) return {KeyStatus::kNone, {}};
      if (!ReadAvailable(0)) return {ended_ ? KeyStatus::kEnd : KeyStatus::kNone, {}};
      continue;
    }
    // Woken by a signal: let the caller look at it (resize, termination).
    if (!ReadAvailable(-1)) return {ended_ ? KeyStatus::kEnd : KeyStatus::kNone, {}};
  }
}

void TerminalKeys::Discard() {
  tcflush(fd_, TCIFLUSH);
  while (ReadAvailable(0)) {
  }
  buffer_.clear();
  partial_since_us_ = 0;
}

TerminalScreen::TerminalScreen(int fd)
    : fd_(fd), size_(TerminalSize(fd)), shown_(1, 1), continues_seen_(ContinueCount()) {
  restore_screen_fd = fd_;
  SetTerminationRestoreHook(RestoreTerminalFromSignal);
}

TerminalScreen::~TerminalScreen() {
  std::string out(kResetModes);
  // The shell's prompt starts on a row of its own below the last screen.
  if (have_frame_ && shown_.CursorColumn() != 1) out += "\r\n";
  Send(out);
  restore_screen_fd = -1;
}

ScreenSize TerminalScreen::Size() {
  if (TakeResizeSignal()) {
    size_ = TerminalSize(fd_);
    have_frame_ = false;  // the terminal may have moved or cut what it showed
  }
  if (continues_seen_ != ContinueCount()) {
    continues_seen_ = ContinueCount();
    size_ = TerminalSize(fd_);
    have_frame_ = false;  // others wrote to the terminal while we were stopped
    if (insert_cursor_) Send("\x1b[6 q");
  }
  return size_;
}

void TerminalScreen::Show(const Screen& screen, bool waiting) {
  const std::int64_t now = FrameClockMicroseconds();
  if (!waiting && have_frame_ && now - last_frame_us_ < kFrameIntervalMilliseconds * 1000) return;
  const std::string frame = BuildFrame(have_frame_ ? &shown_ : nullptr, screen);
  if (!frame.empty()) Send(frame);
  shown_ = screen;
  have_frame_ = true;
  last_frame_us_ = now;
}

void TerminalScreen::Beep() { Send("\a"); }

void TerminalScreen::SetInsertCursor(bool insert) {
  if (insert == insert_cursor_) return;
  insert_cursor_ = insert;
  // Insert mode shows a bar, as Linux editors do; overwrite mode the
  // terminal's own cursor.
  Send(insert ? "\x1b[6 q" : "\x1b[0 q");
}

// A terminal that is gone has nothing left to show.
void TerminalScreen::Send(std::string_view bytes) { WriteStream(fd_, bytes); }
