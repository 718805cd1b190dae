// Redirected input and output: the line rules over the platform's reads
// and writes.
#include "shell/console/redirected_console.h"

#include "shell/base/signals.h"

bool ByteInput::Fill(bool wait) {
  if (ended_) return false;
  char bytes[4096];
  size_t count = 0;
  switch (ReadStream(stream_, wait, bytes, sizeof bytes, count)) {
    case StreamRead::kBytes:
      buffer_.erase(0, position_);
      position_ = 0;
      buffer_.append(bytes, count);
      return true;
    case StreamRead::kNothingYet:
      return false;  // a signal: the caller looks first
    case StreamRead::kEnded:
      break;
  }
  ended_ = true;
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

StreamOutput::StreamOutput(StreamHandle stream)
    : stream_(stream), buffer_(new char[kCapacity]) {}

StreamOutput::~StreamOutput() { Flush(); }

void StreamOutput::EmitBeyond(std::string_view text) {
  Flush();
  if (text.size() < kCapacity) {
    Emit(text);
  } else {
    WriteStream(stream_, text);  // a closed pipe: the reader is gone
  }
}

void StreamOutput::Flush() {
  WriteStream(stream_, {buffer_.get(), size_});  // a closed pipe: the reader is gone
  size_ = 0;
}
