// How the command line's runs speak, `vantrel convert` and `vantrel update`
// alike: a failure that ends a run, the words of an error code, one
// "vantrel: " line for each message, the progress line as the terminal
// takes it, and the JSON summary on standard output. The texts of the
// summary and the figures are convert_report.h's and run_figures.h's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion/convert_options.h"
#include "conversion/convert_report.h"
#include "conversion/convert_seams.h"
#include "textconv/error_code.h"

// A failure that ends a run: its message (without "vantrel: ") and its
// exit status.
struct CommandStop {
  std::string message;
  int status;
};

// "Disk full (error 61)".
std::string CodeWords(ErrorCode code);
// The same for an errno, as the file layer maps it: ENOSPC -> "Disk full
// (error 61)".
std::string ErrnoWords(int err);

// One message on standard error: "vantrel: ", the message with every
// control byte written as \xNN (no byte of a server's, a path's or the
// command line's drives the terminal), a line end.
void SayLine(ConvertSeams& seams, std::string_view message);

// Where a run's progress goes: nothing with --quiet or --progress=never,
// nor off a terminal unless --progress=always; a line redrawn in place a
// few times a second on a smart terminal, else plain lines once a second.
std::optional<ProgressPrinter> MakeProgressPrinter(const ConvertOptions& options,
                                                   ConvertSeams& seams);

// Writes `json` to standard output and returns `status`, or 74 for a
// status of 0 when the summary could not be written (a closed pipe, a full
// disk), which is then said on standard error.
int WriteJsonSummary(ConvertSeams& seams, std::string_view json, int status);
