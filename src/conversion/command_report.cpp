// The command line's one way of saying each thing.
#include "conversion/command_report.h"

#include <cerrno>
#include <cstring>

#include "conversion/exit_status.h"
#include "shell/files/errno_map.h"
#include "textconv/text_ops.h"

namespace {

// A few redraws a second on a terminal; once a second as plain lines.
constexpr double kSmartRedrawSeconds = 0.2;
constexpr double kPlainRedrawSeconds = 1.0;

}  // namespace

std::string CodeWords(ErrorCode code) {
  return std::string(ErrorMessageText(code)) + " (error " + std::to_string(ErrorNumber(code)) + ")";
}

std::string ErrnoWords(int err) { return CodeWords(ErrorCodeForErrno(err)); }

void SayLine(ConvertSeams& seams, std::string_view message) {
  // Only the message is escaped: the line end added after it stays a real one, while a line feed
  // inside the message is written out as text, so one call gives one line.
  seams.standard_error("vantrel: " + EscapedControlBytes(message) + "\n");
}

std::optional<ProgressPrinter> MakeProgressPrinter(const ConvertOptions& options,
                                                   ConvertSeams& seams) {
  // quiet and kNever are tested before the terminal; kAlways replaces only the terminal test, so
  // quiet with kAlways still gives no printer.
  const bool show = !options.quiet && options.progress != ProgressMode::kNever &&
                    (options.progress == ProgressMode::kAlways || seams.error_is_smart_terminal);
  if (!show) return std::nullopt;
  const bool smart = seams.error_is_smart_terminal;
  // Without a smart terminal this is reached only through kAlways, and the printer then gets the
  // one-second interval.
  return ProgressPrinter(seams.standard_error, smart, seams.error_columns,
                         smart ? kSmartRedrawSeconds : kPlainRedrawSeconds);
}

int WriteJsonSummary(ConvertSeams& seams, std::string_view json, int status) {
  if (seams.standard_output(json)) return status;
  seams.standard_error("vantrel: standard output: cannot write the JSON summary: " +
                       std::string(std::strerror(errno)) + "\n");
  // A run that had already failed keeps its own status; only kExitDone gives way to kExitIoError.
  return status == kExitDone ? kExitIoError : status;
}
