// Entry: makes the real seams (console, file system, drives, clock, the
// HTTP client of `vantrel update`), runs
// the program and turns its end into the exit status. Everything that can
// be tested lives in the libraries.
#include <cerrno>
#include <clocale>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "conversion/convert.h"
#include "conversion/main_menu.h"
#include "download/http_client.h"
#include "download/update.h"
#include "shell/console.h"
#include "shell/console_device.h"
#include "shell/file_system.h"
#include "shell/files.h"
#include "shell/host.h"
#include "shell/program.h"
#include "shell/program_end.h"
#include "shell/standard_error_log.h"
#include "shell/standard_output.h"
#include "shell/start_up.h"
#include "textconv/clock.h"
#include "textconv/number_format.h"

int main(int argc, char** argv) {
  PrepareStandardStreams();
  const std::optional<std::vector<std::string>> arguments = ProgramArguments(argc, argv);
  if (!arguments) {
    WriteStandardError("vantrel: an argument has a character outside code page 850, "
                       "the character set the program names files in\n");
    return kExitUsage;
  }
  std::vector<const char*> pointers;
  for (const std::string& argument : *arguments) pointers.push_back(argument.c_str());
  const CommandLine command = ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
  if (command.action == CommandLine::Action::kEnd) {
    WriteStandardError(command.err);
    if (!command.out.empty() && !WriteStandardOutput(command.out)) {
      // A closed pipe or a full disk: a script asking for the version must
      // not take silence for it.
      const int error = errno;
      WriteStandardError(std::string("vantrel: write error: ") + std::strerror(error) + "\n");
      return 1;
    }
    return command.status;
  }
  if (command.action == CommandLine::Action::kConvert) {
    return RunConvertOnHost(command.convert);
  }
  if (command.action == CommandLine::Action::kUpdate) {
    const std::unique_ptr<HttpClient> http = MakeHostHttpClient();
    return RunUpdateOnHost(command.update, *http);
  }

  std::setlocale(LC_ALL, "");
  const CountrySettings country = LoadCountrySettings();
  // Installs the signal handlers; outlives the Console made on it.
  const std::unique_ptr<ConsoleDevice> device = MakeSystemConsoleDevice();
  HostFileSystem file_system;
  Files files(file_system, HostDrives());
  SystemClock clock;
  StandardErrorLog standard_error;
  FailureLog* failure_log = StandardErrorIsTheScreen() ? nullptr : &standard_error;
  try {
    Console console(*device);
    Program program{.console = console, .files = files, .clock = clock, .country = country,
                    .AstorbDir = "", .ElmDir = "", .failure_log = failure_log};
    RunProgram(program, MainMenu);
  } catch (const ProgramEnd& end) {
    // 0 for a normal end and every end the user chose (a break, the end of
    // redirected input at a key wait), 1 after an error's message, 255 for
    // a fatal failure, 128 + signal for SIGTERM and SIGHUP.
    return end.status;
  }
}
