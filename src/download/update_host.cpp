// RunUpdate with the host's seams, as RunConvertOnHost makes them, and
// pauses that a termination signal ends.
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <thread>

#include "conversion/convert_terminal.h"
#include "download/cache_folder.h"
#include "download/update.h"
#include "shell/host.h"
#include "shell/program.h"
#include "shell/signals.h"
#include "shell/standard_output.h"

#ifndef VANTREL_VERSION
#error "VANTREL_VERSION must be defined by the build (the CMake project version)"
#endif

// Builds the seams from locals of this function, runs the update to its end and hands back its
// exit status. `update` holds `seams` and `http` by reference, so both must stay alive until
// RunUpdate returns. The locale is set before the country settings are loaded, and the signal
// handlers stand before any work starts.
int RunUpdateOnHost(const UpdateOptions& options, HttpClient& http) {
  std::setlocale(LC_ALL, "");
  const CountrySettings country = LoadCountrySettings();
  InstallSignalHandlers();
  HostFileSystem file_system;
  SystemClock clock;
  const StreamTerminal terminal = StandardErrorTerminal();
  const auto start = std::chrono::steady_clock::now();
  ConvertSeams seams{
      .file_system = file_system,
      .drives = HostDrives(),
      .clock = clock,
      .country = country,
      .seconds =
          [start] {
            // Counts from before the download, on a clock that a change of the system time does
            // not move.
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                .count();
          },
      .standard_error = [](std::string_view text) { WriteStandardError(text); },
      .standard_output = [](std::string_view text) { return WriteStandardOutput(text); },
      .error_is_smart_terminal = IsSmartTerminal(terminal.is_tty, std::getenv("TERM")),
      .error_columns = terminal.columns,
      .current_directory = CurrentDirectory(),
  };
  UpdateSeams update{
      .convert = seams,
      .http = http,
      .pause =
          [](double seconds) {
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::duration<double>(seconds);
            // Sleeps in slices of 20 ms so that a signal is noticed soon: a pause of 0.1 s looks
            // about five times.
            while (std::chrono::steady_clock::now() < until) {
              if (PendingTerminationSignal() != 0) return false;
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // One more look, for a signal that came during the last slice or when `seconds` is 0.
            return PendingTerminationSignal() == 0;
          },
      .default_cache = HostCacheFolder(),
      .user_agent = "vantrel/" VANTREL_VERSION " (ASTORB to ELM converter)",
  };
  return RunUpdate(options, update);
}
