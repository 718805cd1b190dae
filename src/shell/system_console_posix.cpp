// The system console device: dispatch to the terminal or stream halves.
#include "shell/system_console.h"

#include <sys/stat.h>
#include <unistd.h>

#include "shell/signals.h"

// The constructor fills exactly one of keys_ and bytes_ and one of screen_ and stream_, and the
// other methods test these instead of asking the system again. With answers from a file and output
// on a terminal, bytes_ and screen_ are set.
SystemConsoleDevice::SystemConsoleDevice(int input_fd, int output_fd) {
  if (isatty(input_fd)) {
    keys_.emplace(input_fd);
  } else {
    bytes_.emplace(input_fd);
  }
  if (isatty(output_fd)) {
    screen_.emplace(output_fd);
  } else {
    stream_.emplace(output_fd);
  }
}

// Redirected output keeps a 25 x 80 model for the fit rule and the bounds.
ScreenSize SystemConsoleDevice::Size() { return screen_ ? screen_->Size() : ScreenSize{25, 80}; }

// Without keys_, bytes_ is dereferenced unchecked, relying on the constructor's either-or.
KeyRead SystemConsoleDevice::NextKey(bool wait) {
  return keys_ ? keys_->NextKey(wait) : bytes_->NextKey(wait);
}

// Redirected bytes stay: they are prepared answers, not early keystrokes.
void SystemConsoleDevice::DiscardTypedAhead() {
  if (keys_) keys_->Discard();
}

std::optional<std::string> SystemConsoleDevice::NextLine() {
  if (bytes_) return bytes_->NextLine();
  return std::nullopt;
}

void SystemConsoleDevice::Show(const Screen& screen, bool waiting) {
  if (screen_) screen_->Show(screen, waiting);
  // A stream ignores the screen model, since its text came through Emit; flushing before a wait
  // lets a prompt out first.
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

bool StandardErrorIsTheScreen() {
  if (!isatty(STDOUT_FILENO) || !isatty(STDERR_FILENO)) return false;
  // Two terminals (2>/dev/pts/7) are told apart by their device numbers.
  struct stat out, err;
  // If either lookup fails, the streams count as one terminal, which keeps failure lines off the
  // drawn screen.
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return true;
  return out.st_rdev == err.st_rdev;
}

std::unique_ptr<ConsoleDevice> MakeSystemConsoleDevice() {
  InstallSignalHandlers();
  return std::make_unique<SystemConsoleDevice>(STDIN_FILENO, STDOUT_FILENO);
}
