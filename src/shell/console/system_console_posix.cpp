// The system console on POSIX: a terminal on a descriptor gives its halves
// (raw-mode keys, the drawn screen), anything else is redirected.
#include <sys/stat.h>
#include <unistd.h>

#include "shell/base/signals.h"
#include "shell/console/system_console.h"
#include "shell/console/terminal_console_posix.h"

TerminalHalves OpenTerminalHalves(StreamHandle input, StreamHandle output) {
  TerminalHalves halves;
  const int input_fd = static_cast<int>(input);
  const int output_fd = static_cast<int>(output);
  if (isatty(input_fd)) halves.keys = std::make_unique<TerminalKeys>(input_fd);
  if (isatty(output_fd)) halves.screen = std::make_unique<TerminalScreen>(output_fd);
  return halves;
}

bool StandardErrorIsTheScreen() {
  if (!isatty(STDOUT_FILENO) || !isatty(STDERR_FILENO)) return false;
  // Two terminals (2>/dev/pts/7) are told apart by their device numbers.
  struct stat out, err;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return true;
  return out.st_rdev == err.st_rdev;
}

std::unique_ptr<ConsoleDevice> MakeSystemConsoleDevice() {
  return std::make_unique<SystemConsoleDevice>(STDIN_FILENO, STDOUT_FILENO);
}
