// Redirected standard streams: input taken as bytes and lines, output as a
// text stream with CR LF line breaks. Either works with a terminal on the
// other stream.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/console_device.h"

// Bytes from a file or pipe. A line ends at CR, at LF, or at CR LF (one
// end); a key is one byte. Never a typed-ahead key to discard.
class ByteInput {
 public:
  explicit ByteInput(int fd) : fd_(fd) {}
  // kEnd at the end of the input; without `wait`, kNone while a pipe has
  // nothing yet.
  KeyRead NextKey(bool wait);
  // The line without its end; a last line without an end counts; nullopt
  // at the end of the input.
  std::optional<std::string> NextLine();

 private:
  // One byte, or nullopt (end, or nothing yet without `wait`).
  std::optional<char> NextByte(bool wait);
  bool Fill(bool wait);

  int fd_;
  std::string buffer_;
  size_t position_ = 0;
  bool ended_ = false;
  bool skip_line_feed_ = false;  // a CR ended the last line
};

// Text to a file or pipe: what the program prints and the answers it reads,
// line breaks as CR LF. Buffered; flushed whenever the program waits and at
// the end.
class StreamOutput {
 public:
  explicit StreamOutput(int fd) : fd_(fd) {}
  ~StreamOutput();
  StreamOutput(const StreamOutput&) = delete;
  StreamOutput& operator=(const StreamOutput&) = delete;

  void Emit(std::string_view text);
  void EmitLineBreak() { Emit("\r\n"); }
  void Flush();

 private:
  int fd_;
  std::string buffer_;
};
