// What the command line's runs (`vantrel convert`, `vantrel update` above
// it) are handed: made once by main() for every front end, or by a test.
// Nothing below them makes a host object of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/files/drive_map.h"
#include "shell/files/file_system.h"
#include "textconv/clock.h"
#include "textconv/country_settings.h"

struct ConvertSeams {
  FileSystem& file_system;
  DriveMap drives;  // for the settings file and the folders it names
  // The stamp of each file; elapsed time, rates and when to redraw, from
  // its Microseconds.
  Clock& clock;
  const CountrySettings& country;
  std::function<void(std::string_view)> standard_error;
  // False when the text could not be written.
  std::function<bool(std::string_view)> standard_output;
  bool error_is_smart_terminal = false;  // a progress line can be redrawn in place
  int error_columns = 80;
  // A relative host path is taken from here.
  std::string current_directory;
  // Waits up to `seconds` (between two tries of a transfer); false when a
  // stop was asked meanwhile.
  std::function<bool(double seconds)> pause;
  // The termination signal that asks the run to stop (SIGINT, SIGTERM,
  // SIGHUP), 0 for none: asked between the steps of a run. The record
  // pipeline below, which takes an ElmFolder and no seams, asks the signal
  // module itself.
  std::function<int()> stop_signal;
  // The processors the machine runs at once, 0 when unknown: what --jobs
  // is by default is taken from it.
  unsigned processors = 0;
};
