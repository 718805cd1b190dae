// The run's context: the seams and the program-wide values, passed by
// reference to every routine that does I/O. One per run, fresh per test.
#pragma once

#include <cstdint>
#include <string>

#include "textconv/clock.h"
#include "textconv/number_format.h"

class Console;
class Files;

enum class ActiveHandler { kNone, kDirectory, kConversion };

struct Program {
  Console& console;
  Files& files;
  Clock& clock;
  const CountrySettings& country;

  std::string AstorbDir;       // directory of ASTORB.DAT, as typed or stored
  std::string ElmDir;          // directory of the ELM files, as typed or stored
  std::int16_t PathFault = 0;  // set by the DirectoryHandler when a probe fails

  ActiveHandler handler = ActiveHandler::kNone;
  bool handler_running = false;
};
