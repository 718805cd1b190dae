// The seams of a convert or an update run made by a test: its own file
// system and clock, the standard streams kept in strings.
#pragma once

#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "conversion/convert_seams.h"
#include "shell/base/signals.h"

// Seams over `file_system` and `clock` as main() makes them but for the
// host: standard output and standard error appended to `out` and `err`
// (every write succeeds), relative paths taken from `current_directory`,
// only the drives of `drives`, pauses that take no time, the termination
// signals as the signal module has them (SimulateTerminationSignal), the
// machine's processors. A test changes what it needs afterwards:
//   ConvertSeams seams = TestConvertSeams(fs, clock, country, out, err, dir);
//   seams.error_columns = 60;
inline ConvertSeams TestConvertSeams(FileSystem& file_system, Clock& clock,
                                     const CountrySettings& country, std::string& out,
                                     std::string& err, std::string current_directory,
                                     DriveMap drives = DriveMap::FromVariables({})) {
  return ConvertSeams{
      .file_system = file_system,
      .drives = std::move(drives),
      .clock = clock,
      .country = country,
      .standard_error = [&err](std::string_view text) { err += text; },
      .standard_output =
          [&out](std::string_view text) {
            out += text;
            return true;
          },
      .error_is_smart_terminal = false,
      .error_columns = 80,
      .current_directory = std::move(current_directory),
      .pause = [](double) { return true; },
      .stop_signal = PendingTerminationSignal,
      .processors = std::thread::hardware_concurrency(),
  };
}
