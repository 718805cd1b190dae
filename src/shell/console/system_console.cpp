// The system console device: dispatch to the terminal's halves or to the
// redirected streams.
#include "shell/console/system_console.h"

#include <utility>

// Opens the terminal halves first, then hands them to the other constructor, which adds a
// redirected stream for each missing half. Calls are then routed by which member is set: keys or
// bytes for input, screen or text stream for output.
SystemConsoleDevice::SystemConsoleDevice(StreamHandle input, StreamHandle output)
    : SystemConsoleDevice(OpenTerminalHalves(input, output), input, output) {}

SystemConsoleDevice::SystemConsoleDevice(TerminalHalves halves, StreamHandle input,
                                         StreamHandle output)
    : session_(std::move(halves.session)),
      keys_(std::move(halves.keys)),
      screen_(std::move(halves.screen)) {
  // NextKey relies on this: without keys there must be a byte input to read.
  if (!keys_) bytes_.emplace(input);
  if (!screen_) stream_.emplace(output);
}

// Redirected output keeps a 25 x 80 model for the fit rule and the bounds.
ScreenSize SystemConsoleDevice::Size() {
  if (!screen_) return ScreenSize{25, 80};
  // Asking clears the report, so it is passed on at once, before the size is read.
  if (keys_ && keys_->TakeResize()) screen_->NoteResize();
  return screen_->Size();
}

KeyRead SystemConsoleDevice::NextKey(bool wait) {
  return keys_ ? keys_->NextKey(wait) : bytes_->NextKey(wait);
}

void SystemConsoleDevice::DiscardTypedAhead() {
  if (keys_) keys_->Discard();
}

std::optional<std::string> SystemConsoleDevice::NextLine() {
  if (bytes_) return bytes_->NextLine();
  return std::nullopt;
}

void SystemConsoleDevice::Show(const Screen& screen, bool waiting) {
  if (screen_) screen_->Show(screen, waiting);
  // Buffered output must reach its reader before the program blocks for input.
  if (stream_ && waiting) stream_->Flush();
}

void SystemConsoleDevice::Beep() {
  if (screen_) screen_->Beep();
}

void SystemConsoleDevice::SetInsertCursor(bool insert) {
  if (screen_) screen_->SetInsertCursor(insert);
}

void SystemConsoleDevice::Emit(std::string_view text) {
  if (stream_) stream_->Emit(text);
}

void SystemConsoleDevice::EmitLineBreak() {
  if (stream_) stream_->EmitLineBreak();
}
