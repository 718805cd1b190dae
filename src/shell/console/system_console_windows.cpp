// The system console on Windows: a console handle gives its halves (input
// events as keys, the drawn window) and code page 850 while the device
// lives; a file, a pipe or the null device is redirected.
#include <windows.h>

#include <memory>

#include "shell/base/signals.h"
#include "shell/console/system_console.h"
#include "shell/console/terminal_console_windows.h"

namespace {

HANDLE HandleOf(StreamHandle stream) { return reinterpret_cast<HANDLE>(stream); }

}  // namespace

TerminalHalves OpenTerminalHalves(StreamHandle input, StreamHandle output) {
  TerminalHalves halves;
  const bool console_input = IsConsoleHandle(HandleOf(input));
  const bool console_output = IsConsoleHandle(HandleOf(output));
  if (console_input || console_output) halves.session = std::make_unique<WindowsConsoleCodePages>();
  if (console_input) halves.keys = std::make_unique<WindowsConsoleKeys>(HandleOf(input));
  if (console_output) {
    halves.screen =
        std::make_unique<WindowsConsoleScreen>(HandleOf(output), ConsoleDrawingFromEnvironment());
  }
  return halves;
}

std::unique_ptr<ConsoleDevice> MakeSystemConsoleDevice() {
  return std::make_unique<SystemConsoleDevice>(
      reinterpret_cast<StreamHandle>(GetStdHandle(STD_INPUT_HANDLE)),
      reinterpret_cast<StreamHandle>(GetStdHandle(STD_OUTPUT_HANDLE)));
}

// A process has one console at most: standard output and standard error
// both on it are the same screen.
bool StandardErrorIsTheScreen() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0 &&
         GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
