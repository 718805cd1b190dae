// Standard error's console, the working folder and standard input on
// Windows.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "conversion/convert_terminal.h"
#include "shell/windows_code_page.h"
#include "shell/windows_host.h"

namespace {

// The console's mode as the program found it, put back at the end: the
// console is the user's, shared with the shell that started the program.
HANDLE error_console = nullptr;
DWORD error_console_mode = 0;

void RestoreErrorConsole() { SetConsoleMode(error_console, error_console_mode); }

}  // namespace

// A console counts as a terminal only where it takes the sequences that
// redraw a progress line in place; elsewhere the progress comes as lines.
StreamTerminal StandardErrorTerminal() {
  StreamTerminal terminal;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode) &&
      !RunsUnderWine()) {
    if (error_console == nullptr) {
      error_console = error;
      error_console_mode = mode;
      std::atexit(RestoreErrorConsole);
    }
    terminal.is_tty =
        SetConsoleMode(error, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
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

bool ReadAllStandardInput(std::string& text) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writer of a pipe has closed it: the end of the input.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return true;
      errno = EIO;
      return false;
    }
    if (got == 0) return true;
    text.append(buffer, got);
  }
}

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool SameLetter(char a, char b) { return (a | 0x20) == (b | 0x20); }

}  // namespace

// The file layer takes a name that starts with '/' as the host's and one
// with a drive letter through its drive map, whose letters are the
// system's drives unless a VANTREL_DRIVE_<L> variable says otherwise.
std::string CommandLinePath(const std::string& path, const std::string& current_directory,
                            const DriveMap& drives) {
  std::string joined = path;
  const bool rooted = !path.empty() && IsSeparator(path[0]);
  const bool absolute = HasDrive(path) && path.size() > 2 && IsSeparator(path[2]);
  if (absolute && HasDrive(current_directory) && SameLetter(path[0], current_directory[0])) {
    joined.erase(0, 2);  // the current drive's: rooted there
  } else if (absolute && drives.HasDrive(path[0])) {
    // Another drive's, through its letter: the folder the file layer would
    // take for it too, whether the drive's own root or a mapped folder.
    const std::string& root = drives.Root(path[0]);
    joined = root + (IsSeparator(root.back()) ? path.substr(3) : path.substr(2));
  } else if (!path.empty() && !rooted && !absolute && !current_directory.empty()) {
    // The current folder is on the current drive, to which a rooted path
    // refers: its drive letter goes.
    std::string folder = current_directory;
    if (HasDrive(folder)) folder.erase(0, 2);
    if (HasDrive(joined)) joined.erase(0, 2);  // "C:elm" is C's current folder's
    joined = folder + (folder.empty() || IsSeparator(folder.back()) ? "" : "\\") + joined;
  }
  std::replace(joined.begin(), joined.end(), '\\', '/');
  return joined;
}
