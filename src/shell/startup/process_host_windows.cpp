// Standard error's console, the working folder and standard input on
// Windows.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "shell/startup/process_host.h"
#include "shell/base/code_page_windows.h"
#include "shell/console/terminal_console_windows.h"
#include "shell/files/name_resolution.h"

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

// In the program's code page; "" for a folder whose name has a character
// outside it, as for one that cannot be had.
std::string CurrentDirectory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return "";
  std::wstring path(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, path.data());
  if (length == 0 || length >= needed) return "";
  path.resize(length);
  return Cp850FromUtf16(path).value_or("");
}

std::string CommandLinePath(const std::string& path, const std::string& current_directory,
                            const DriveMap& drives) {
  return WindowsCommandLinePath(path, current_directory, drives);
}
