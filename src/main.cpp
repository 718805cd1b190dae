// Entry: the one place that makes the host (the file system, the drives,
// the clock, the locale's country settings, the signal handlers, the
// console or the standard streams, the HTTP client of `vantrel update`),
// hands each front end what it uses, and turns its end into the exit
// status. Everything that can be tested lives in the libraries.
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "conversion/convert.h"
#include "conversion/main_menu.h"
#include "download/cache_folder.h"
#include "download/http_client.h"
#include "download/update.h"
#include "shell/base/program_end.h"
#include "shell/base/signals.h"
#include "shell/console/console.h"
#include "shell/console/console_device.h"
#include "shell/console/standard_output.h"
#include "shell/console/stream_terminal.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "shell/startup/host.h"
#include "shell/startup/process_host.h"
#include "shell/startup/program.h"
#include "shell/startup/standard_error_log.h"
#include "shell/startup/start_up.h"
#include "textconv/clock.h"
#include "textconv/number_format.h"

#ifndef VANTREL_VERSION
#error "VANTREL_VERSION must be defined by the build (the CMake project version)"
#endif

namespace {

// The host as every front end shares it: made once, before any of them.
struct Host {
  CountrySettings country;
  HostFileSystem file_system;
  SystemClock clock;
};

// A pause of a command-line run (between two tries of a download) that a
// termination signal ends: false when one came.
bool PauseUnlessSignalled(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (PendingTerminationSignal() != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return PendingTerminationSignal() == 0;
}

// What the command line's runs see of the process: its streams, standard
// error's terminal (held open by the caller for the whole run: on Windows
// its console mode is put back when it closes), the working folder, the
// pause and the stop query, and the processors.
ConvertSeams CommandLineSeams(Host& host, const StreamTerminal& terminal) {
  return ConvertSeams{
      .file_system = host.file_system,
      .drives = HostDrives(),
      .clock = host.clock,
      .country = host.country,
      .standard_error = [](std::string_view text) { WriteStandardError(text); },
      .standard_output = [](std::string_view text) { return WriteStandardOutput(text); },
      .error_is_smart_terminal = terminal.redraws_in_place,
      .error_columns = terminal.columns,
      .current_directory = CurrentDirectory(),
      .pause = PauseUnlessSignalled,
      .stop_signal = PendingTerminationSignal,
      .processors = std::thread::hardware_concurrency(),
  };
}

int RunInteractive(Host& host) {
  // Outlives the Console made on it.
  const std::unique_ptr<ConsoleDevice> device = MakeSystemConsoleDevice();
  Files files(host.file_system, HostDrives());
  StandardErrorLog standard_error;
  FailureLog* failure_log = StandardErrorIsTheScreen() ? nullptr : &standard_error;
  try {
    Console console(*device);
    Program program{.console = console,
                    .files = files,
                    .clock = host.clock,
                    .country = host.country,
                    .AstorbDir = "",
                    .ElmDir = "",
                    .failure_log = failure_log};
    RunProgram(program, MainMenu);
  } catch (const ProgramEnd& end) {
    // 0 for a normal end and every end the user chose (a break, the end of
    // redirected input at a key wait), 1 after an error's message, 255 for
    // a fatal failure, 128 + signal for SIGTERM and SIGHUP.
    return end.status;
  }
  return 0;
}

}  // namespace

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

  std::setlocale(LC_ALL, "");
  Host host{.country = LoadCountrySettings(), .file_system = {}, .clock = {}};
  // Caught for every front end, so that a run ends between two files and
  // the terminal is put back.
  InstallSignalHandlers();
  if (command.action == CommandLine::Action::kConvert) {
    const StreamTerminal terminal = StandardErrorTerminal();
    ConvertSeams seams = CommandLineSeams(host, terminal);
    return ConvertCommand(command.convert, seams);
  }
  if (command.action == CommandLine::Action::kUpdate) {
    const StreamTerminal terminal = StandardErrorTerminal();
    ConvertSeams convert = CommandLineSeams(host, terminal);
    const std::unique_ptr<HttpClient> http = MakeHostHttpClient();
    UpdateSeams update{
        .convert = convert,
        .http = *http,
        .default_cache = HostCacheFolder(),
        .user_agent = "vantrel/" VANTREL_VERSION " (ASTORB to ELM converter)",
    };
    return RunUpdate(command.update, update);
  }
  return RunInteractive(host);
}
