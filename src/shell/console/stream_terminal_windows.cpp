// Standard error's console on Windows: its mode, changed for the sequences
// that redraw a line and put back when the terminal ends, and its width.
#include "shell/console/stream_terminal.h"

#include <windows.h>

#include "shell/console/terminal_console_windows.h"

// A console counts as a terminal only where it takes the sequences that
// redraw a progress line in place (not with VANTREL_CONSOLE_DRAWING=api);
// elsewhere the progress comes as lines.
StreamTerminal StandardErrorTerminal() {
  StreamTerminal terminal;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) &&
      ConsoleDrawingFromEnvironment() == ConsoleDrawing::kSequencesWhereTaken) {
    terminal.is_tty =
        SetConsoleMode(error, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    if (terminal.is_tty) terminal.close_ = [error, mode] { SetConsoleMode(error, mode); };
    // The mode taken is what says so; TERM is seldom set on Windows.
    terminal.redraws_in_place = terminal.is_tty;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (terminal.is_tty && GetConsoleScreenBufferInfo(error, &info)) {
    terminal.columns = info.srWindow.Right - info.srWindow.Left + 1;
  }
  return terminal;
}
