// Failure dispatch, the DirectoryHandler and ConversionHandler tables, the
// stop report and the closing key prompt.
#include "shell/error_handling.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/console.h"
#include "shell/files.h"
#include "shell/path_setup.h"
#include "shell/program_end.h"

namespace {

// Each rule is a whole printed line.
const std::string kLongRule(64, '_');
const std::string kShortRule(63, '_');
const std::string kWideRule(65, '_');
const std::string kDashRule(64, '-');

constexpr std::string_view kStartingDataMessage =
    "Incorrect Starting Data Please Try Again...could be negative values?";

// What a handler decides once its lines are printed.
enum class Verdict { kContinue, kStop, kNormalEnd };

void PrintLines(Console& console, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) console.PrintLine(line);
}

void PrintStartingDataBlock(Console& console) {
  PrintLines(console, {kDashRule, "", kStartingDataMessage, "", kWideRule});
}

Verdict DirectoryHandler(Program& program, ErrorCode code) {
  Console& console = program.console;
  switch (code) {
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
    case ErrorCode::kInputPastEndOfFile:
      // A settings file that ends early is thrown away; set-up then writes a
      // complete one.
      program.files.CloseAll();
      program.files.DeleteFile(kSettingsFile);
      program.PathFault = 1;
      return Verdict::kContinue;
    case ErrorCode::kBadRecordNumber:
      PrintStartingDataBlock(console);
      return Verdict::kStop;
    default:
      return Verdict::kStop;
  }
}

Verdict ConversionHandler(Program& program, ErrorCode code) {
  Console& console = program.console;
  switch (code) {
    case ErrorCode::kFileNotFound:
      PrintLines(console, {"", "", kShortRule, "Programme Error", "",
                           "Asteroid element file ASTORB.DAT", kLongRule});
      return Verdict::kNormalEnd;
    case ErrorCode::kIllegalFunctionCall:
      PrintLines(console, {"", "", kLongRule, "Programme Error", "",
                           " Asteroid elemet file ASTORB.DAT is in the wrong FORMAT", "",
                           "The file has NOT been converted to ASTORB.DAT corrctly",
                           kLongRule});
      return Verdict::kStop;
    case ErrorCode::kDiskFull:
      PrintLines(console, {kLongRule, "Programme Error", "", "Disk Full", kLongRule});
      return Verdict::kStop;
    case ErrorCode::kBadRecordNumber:
      // Its own block, then the DirectoryHandler's branch for the same code:
      // the user sees the block twice.
      PrintStartingDataBlock(console);
      return DirectoryHandler(program, code);
    case ErrorCode::kTooManyFiles:
      PrintLines(console,
                 {kLongRule, "Programme Error", "",
                  "Too many files, you are probably saving in the root directory which",
                  "has a limit of around 500 files, save the *.elm files in a subdirectory",
                  "Rerun the programme and enter a new path for the ELM and SKY files",
                  kLongRule});
      return Verdict::kStop;
    default:
      console.PrintLine(kLongRule);
      console.PrintText("Error ");
      console.PrintNumber(static_cast<std::int16_t>(ErrorNumber(code)));
      console.PrintLine();
      PrintLines(console, {"Sorry not come across this one before", kLongRule});
      return Verdict::kStop;
  }
}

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
  int status = is_stop ? 0 : 255;
  try {
    program.files.CloseAll();
  } catch (const RaisedError& failure) {
    // Buffered text could not be written out: say so as a fatal failure of
    // its own, once (CloseAll has closed every slot regardless, and each
    // file keeps its previous content).
    console.PrintLine();
    PrintLocationLine(console, ErrorMessageText(failure.code), OffsetOf(failure.code));
    status = 255;
  }
  ClosingKeyPrompt(program);
  throw ProgramEnd{status};
}

}  // namespace

void MakeActive(Program& program, ActiveHandler handler) {
  program.handler = handler;
  program.handler_running = false;
}

void HandleFailure(Program& program, ErrorCode code) {
  if (program.handler == ActiveHandler::kNone || program.handler_running) {
    FatalFailure(program, code);
  }
  program.handler_running = true;
  Verdict verdict = Verdict::kStop;
  try {
    verdict = program.handler == ActiveHandler::kDirectory ? DirectoryHandler(program, code)
                                                           : ConversionHandler(program, code);
  } catch (const RaisedError& inner) {
    // A handler's own action failed (the settings file it deletes is gone,
    // the slot it closes cannot be written out): nothing can take this one.
    FatalFailure(program, inner.code);
  }
  switch (verdict) {
    case Verdict::kContinue:
      program.handler_running = false;
      return;
    case Verdict::kStop:
      StopReport(program, "STOP", /*is_stop=*/true);
    case Verdict::kNormalEnd:
      // Files closed, status 0, neither report nor key prompt. The handler
      // is still running, so a failure to close is fatal.
      try {
        program.files.CloseAll();
      } catch (const RaisedError& inner) {
        FatalFailure(program, inner.code);
      }
      throw ProgramEnd{0};
  }
}

void StopReport(Program& program, std::string_view message, bool is_stop) {
  Report(program, message, is_stop, is_stop ? kStopOffset : kStopOffset + 0xFF);
}

void FatalFailure(Program& program, ErrorCode code) {
  Report(program, ErrorMessageText(code), /*is_stop=*/false, OffsetOf(code));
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
