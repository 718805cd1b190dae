// The working folder and a command line's path on Windows.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "shell/startup/process_host.h"
#include "shell/base/code_page_windows.h"
#include "shell/files/name_resolution.h"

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
