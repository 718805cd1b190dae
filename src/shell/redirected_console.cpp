// Redirected input and output.
#include "shell/redirected_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "shell/signals.h"

namespace {

constexpr size_t kOutputFlushSize = 1 << 16;

}  // namespace

bool ByteInput::Fill(bool wait) {
  if (ended_) return false;
  // A pipe may have nothing yet without having ended: a key poll never
  // blocks on it, and a wait also wakes for a signal.
  pollfd ready[2] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  if (poll(ready, SignalWakeFd() >= 0 ? 2 : 1, wait ? -1 : 0) <= 0) return false;
  if (ready[1].revents != 0) {
    DrainSignalWake();
    if (ready[0].revents == 0) return false;
  }
  char bytes[4096];
  const ssize_t n = ::read(fd_, bytes, sizeof bytes);
  if (n > 0) {
    buffer_.erase(0, position_);
    position_ = 0;
    buffer_.append(bytes, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) return false;  // a signal: the caller looks first
  ended_ = true;  // end of the input, or an error that ends it all the same
  return false;
}

std::optional<char> ByteInput::NextByte(bool wait) {
  for (;;) {
    if (position_ >= buffer_.size() && !Fill(wait)) return std::nullopt;
    const char c = buffer_[position_++];
    if (skip_line_feed_) {
      skip_line_feed_ = false;
      if (c == '\n') continue;
    }
    return c;
  }
}

KeyRead ByteInput::NextKey(bool wait) {
  const std::optional<char> c = NextByte(wait);
  if (c) return {KeyStatus::kKey, CharKey(static_cast<std::uint8_t>(*c))};
  return {ended_ ? KeyStatus::kEnd : KeyStatus::kNone, {}};
}

std::optional<std::string> ByteInput::NextLine() {
  std::string line;
  bool any = false;
  for (;;) {
    const std::optional<char> c = NextByte(true);
    if (!c) {
      if (!ended_) {  // interrupted by a signal: read on unless it ends the run
        CheckTerminationSignal();
        continue;
      }
      if (any) return line;
      return std::nullopt;
    }
    any = true;
    if (*c == '\r') {
      skip_line_feed_ = true;
      return line;
    }
    if (*c == '\n') return line;
    line.push_back(*c);
  }
}

StreamOutput::~StreamOutput() { Flush(); }

void StreamOutput::Emit(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kOutputFlushSize) Flush();
}

void StreamOutput::Flush() {
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a closed pipe: the reader is gone
    rest.remove_prefix(static_cast<size_t>(n));
  }
  buffer_.clear();
}
