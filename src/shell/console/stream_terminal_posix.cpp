// Standard error's terminal on POSIX: isatty, TERM and the window's width.
#include "shell/console/stream_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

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
