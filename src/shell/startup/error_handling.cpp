// Failure dispatch, the DirectoryHandler's table, the stop report, the
// closing key prompt and the line on standard error.
#include "shell/startup/error_handling.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/base/program_end.h"
#include "shell/console/console.h"
#include "shell/files/files.h"
#include "textconv/text_ops.h"

namespace {

constexpr std::string_view kStartingDataMessage =
    "Incorrect Starting Data Please Try Again...could be negative values?";

// The report's "hhhh:hhhh": one segment for the module, and an offset that
// names the failure: 0x1000 plus the code (53 = 0x35 -> 1A07:1035), 0x1000
// itself for the stop. Stable, so that a report can be told apart by it.
constexpr unsigned kModuleSegment = 0x1A07;
constexpr unsigned kStopOffset = 0x1000;

void PrintLocationLine(Console& console, std::string_view message, unsigned offset) {
  char location[10];
  std::snprintf(location, sizeof location, "%04X:%04X", kModuleSegment, offset & 0xFFFFu);
  console.PrintLine(std::string(message) + " in line 0 of module BRONKIV  at address " +
                    location);
}

unsigned OffsetOf(ErrorCode code) { return kStopOffset + static_cast<unsigned>(ErrorNumber(code)); }

[[noreturn]] void Report(Program& program, std::string_view message, bool is_stop,
                         unsigned offset) {
  Console& console = program.console;
  if (is_stop) console.PrintLine();
  console.PrintLine();
  PrintLocationLine(console, message, offset);
  int status = is_stop ? 1 : 255;
  try {
    program.files.CloseAll();
  } catch (const RaisedError& failure) {
    // Buffered text could not be written out: say so as a fatal failure of
    // its own, once (CloseAll has closed every slot regardless, and each
    // file keeps its previous content).
    console.PrintLine();
    PrintLocationLine(console, ErrorMessageText(failure.code), OffsetOf(failure.code));
    WriteFailureLine(program, failure);
    status = 255;
  }
  ClosingKeyPrompt(program);
  throw ProgramEnd{status};
}

}  // namespace

void MakeActive(Program& program, FailureHandler handler) {
  program.handler = handler;
  program.handler_running = false;
}

Verdict DirectoryHandler(Program& program, const RaisedError& failure) {
  if (failure.code == ErrorCode::kInputPastEndOfFile) {
    // A settings file that ends early is thrown away; set-up then writes a
    // complete one. Nothing is shown, so nothing is reported either.
    program.files.CloseAll();
    program.files.DeleteFile(program.files.Drives().SettingsFile());
    program.PathFault = 1;
    return Verdict::kContinue;
  }
  WriteFailureLine(program, failure);
  Console& console = program.console;
  switch (failure.code) {
    case ErrorCode::kDeviceUnavailable:
    case ErrorCode::kDiskNotReady:
      PrintLines(console, {kLongRule, "", "NO SUCH DRIVE", "", kLongRule});
      program.PathFault = 1;
      program.files.CloseSlot(kSetUpSlot);
      return Verdict::kContinue;
    case ErrorCode::kPathNotFound:
    case ErrorCode::kPathFileAccessError:
      console.PrintLine(kLongRule);
      program.files.CloseSlot(kSetUpSlot);
      PrintLines(console, {"", "NO SUCH PATH", "", kLongRule});
      program.PathFault = 1;
      return Verdict::kContinue;
    case ErrorCode::kBadRecordNumber:
      PrintStartingDataBlock(console);
      return Verdict::kStop;
    default:
      // No block of its own: the code's message says what stopped the run.
      console.PrintLine(ErrorMessageText(failure.code));
      return Verdict::kStop;
  }
}

void PrintLines(Console& console, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) console.PrintLine(line);
}

void PrintStartingDataBlock(Console& console) {
  PrintLines(console, {kDashRule, "", kStartingDataMessage, "", kWideRule});
}

std::string FailureLineText(const RaisedError& failure) {
  std::string line = "vantrel: ";
  line.append(ErrorMessageText(failure.code));
  line.append(" (error ").append(std::to_string(ErrorNumber(failure.code))).append(")");
  if (const std::string shown = ShownDetail(failure); !shown.empty()) {
    line.append(": ").append(EscapedControlBytes(shown));
  }
  return line;
}

void WriteFailureLine(Program& program, const RaisedError& failure) {
  if (program.failure_log == nullptr) return;
  program.console.Present();
  program.failure_log->WriteLine(FailureLineText(failure));
}

void HandleFailure(Program& program, const RaisedError& failure) {
  if (program.handler == nullptr || program.handler_running) FatalFailure(program, failure);
  program.handler_running = true;
  Verdict verdict = Verdict::kStop;
  try {
    verdict = program.handler(program, failure);
  } catch (const RaisedError& inner) {
    // A handler's own action failed (the settings file it deletes is gone,
    // the slot it closes cannot be written out): nothing can take this one.
    FatalFailure(program, inner);
  }
  switch (verdict) {
    case Verdict::kContinue:
      program.handler_running = false;
      return;
    case Verdict::kStop:
      StopReport(program, "STOP", /*is_stop=*/true);
    case Verdict::kEnd:
      // Files closed, neither report nor key prompt; the message before it
      // was an error's, so status 1. The handler is still running, so a
      // failure to close is fatal.
      try {
        program.files.CloseAll();
      } catch (const RaisedError& inner) {
        FatalFailure(program, inner);
      }
      throw ProgramEnd{1};
  }
}

void StopReport(Program& program, std::string_view message, bool is_stop) {
  Report(program, message, is_stop, is_stop ? kStopOffset : kStopOffset + 0xFF);
}

void FatalFailure(Program& program, const RaisedError& failure) {
  WriteFailureLine(program, failure);
  Report(program, ErrorMessageText(failure.code), /*is_stop=*/false, OffsetOf(failure.code));
}

void ClosingKeyPrompt(Program& program) {
  Console& console = program.console;
  if (!console.BothStreamsAreConsole()) return;
  console.PrintLine();
  // Keys already on their way (the one that caused the failure, a key held
  // down) must not answer the prompt. They are dropped before the prompt
  // appears, so that every key pressed once it is visible counts.
  program.clock.Sleep(200);
  console.DiscardTypedAhead();
  console.PrintText("Press any key to return to system");
  console.WaitForKey();         // not echoed
  console.DiscardTypedAhead();  // the rest of a burst, the scan code of an extended key
  console.PrintLine();
  console.Present();
}
