// The command line: `vantrel` alone starts the interactive program,
// `--help` and `--version` answer and end, `vantrel convert [options]` and
// `vantrel update [options]` run without questions. Parsing is pure: the
// texts to print and the exit status come back to main(), which writes
// them. It sits above the libraries whose options structs it fills.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/convert_options.h"
#include "conversion/exit_status.h"
#include "download/update_options.h"

struct CommandLine {
  enum class Action : std::uint8_t {
    kInteractive,  // no arguments
    kEnd,          // help, version or a usage error: print and exit
    kConvert,
    kUpdate,
  };
  Action action = Action::kInteractive;
  int status = 0;   // for kEnd
  std::string out;  // for standard output (help, version)
  std::string err;  // for standard error (one "vantrel: ..." line)
  ConvertOptions convert;
  UpdateOptions update;  // for kUpdate
};

// argv as main() receives it. Every usage error is one line "vantrel: ..."
// in `err` with status 64: an unknown option or argument, a missing or
// malformed value, two options that cannot go together.
//   {"vantrel"} -> kInteractive
//   {"vantrel", "--version"} -> kEnd, 0, "vantrel 3d (3.4.0)\n"
//   {"vantrel", "convert", "--numbers", "1-3,7"} -> kConvert, numbers {1-3, 7-7}
//   {"vantrel", "convert", "--records", "9-2"} -> kEnd, 64
CommandLine ParseCommandLine(int argc, const char* const* argv);
