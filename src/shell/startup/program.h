// The run's context: the seams and the program-wide values, passed by
// reference to every routine that does I/O. One per run, fresh per test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textconv/clock.h"
#include "textconv/number_format.h"

class Console;
class Files;
struct Program;
struct RaisedError;

// The slot of the settings file and the probe files; nothing else is open
// while set-up uses it, and the DirectoryHandler closes it after a failure.
inline constexpr int kSetUpSlot = 2;

// What a handler decides once its lines are printed.
enum class Verdict {
  kContinue,  // go on after the failed step
  kStop,      // the stop report, status 1
  kEnd,       // files closed, no report and no key prompt, status 1
};

// An error handler: prints its message for the failure, returns what
// follows. The shell has the DirectoryHandler; the conversion subsystem
// brings its own.
using FailureHandler = Verdict (*)(Program&, const RaisedError&);

// Where the one-line failure reports go: standard error when it is not the
// terminal the screen is drawn on; nowhere when a Program has none.
class FailureLog {
 public:
  virtual ~FailureLog() = default;
  virtual void WriteLine(std::string_view line) = 0;
};

struct Program {
  Console& console;
  Files& files;
  Clock& clock;
  const CountrySettings& country;

  std::string AstorbDir;       // directory of ASTORB.DAT, as typed or stored
  std::string ElmDir;          // directory of the ELM files, as typed or stored
  std::int16_t PathFault = 0;  // set by the DirectoryHandler when a probe fails

  FailureHandler handler = nullptr;  // the active one; none at first
  bool handler_running = false;
  FailureLog* failure_log = nullptr;
};
