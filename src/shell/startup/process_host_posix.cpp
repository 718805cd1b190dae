// Standard error's terminal, the working folder and standard input on POSIX.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "shell/startup/process_host.h"
#include "shell/files/name_resolution.h"

StreamTerminal StandardErrorTerminal() {
  StreamTerminal terminal;
  terminal.is_tty = isatty(STDERR_FILENO) == 1;
  terminal.redraws_in_place = IsSmartTerminal(terminal.is_tty, std::getenv("TERM"));
  winsize size{};
  if (terminal.is_tty && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    terminal.columns = size.ws_col;
  }
  return terminal;
}

std::string CurrentDirectory() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

std::string CommandLinePath(const std::string& path, const std::string& current_directory,
                            const DriveMap&) {
  return PosixCommandLinePath(path, current_directory);
}
