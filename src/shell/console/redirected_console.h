// Redirected standard streams: input taken as bytes and lines, output as a
// text stream with CR LF line breaks. Either works with a terminal on the
// other stream. The line rules are here once; reading and writing the
// stream itself is the platform's (shell/base/stream_io.h).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/base/stream_io.h"
#include "shell/console/console_device.h"

// Bytes from a file or pipe. A line ends at CR, at LF, or at CR LF (one
// end); a key is one byte. Never a typed-ahead key to discard.
class ByteInput {
 public:
  explicit ByteInput(StreamHandle stream) : stream_(stream) {}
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

  StreamHandle stream_;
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
  explicit StreamOutput(StreamHandle stream);
  ~StreamOutput();
  StreamOutput(const StreamOutput&) = delete;
  StreamOutput& operator=(const StreamOutput&) = delete;

  // Inline: a scan emits four short texts per record.
  void Emit(std::string_view text) {
    if (text.size() > kCapacity - size_) return EmitBeyond(text);
    if (text.empty()) return;  // its data may be null, which memcpy must not get
    std::memcpy(buffer_.get() + size_, text.data(), text.size());
    size_ += text.size();
  }
  void EmitLineBreak() { Emit("\r\n"); }
  void Flush();

 private:
  static constexpr size_t kCapacity = size_t{1} << 16;

  // What does not fit: the buffer goes first, then a text too long for
  // the buffer goes straight to the stream.
  void EmitBeyond(std::string_view text);

  StreamHandle stream_;
  std::unique_ptr<char[]> buffer_;
  size_t size_ = 0;
};
