// The ConversionHandler's table, beside the conversion whose failures it
// reports; its rules and the starting-data block are the shell's, shared
// with the DirectoryHandler.
#include "conversion/conversion_handler.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/console/console.h"
#include "shell/startup/error_handling.h"

Verdict ConversionHandler(Program& program, const RaisedError& failure) {
  Console& console = program.console;
  WriteFailureLine(program, failure);
  switch (failure.code) {
    case ErrorCode::kFileNotFound:
      PrintLines(console, {"", "", kShortRule, "Programme Error", "",
                           "Asteroid element file ASTORB.DAT", kLongRule});
      return Verdict::kEnd;
    case ErrorCode::kIllegalFunctionCall:
      PrintLines(console, {"", "", kLongRule, "Programme Error", "",
                           " Asteroid elemet file ASTORB.DAT is in the wrong FORMAT", "",
                           "The file has NOT been converted to ASTORB.DAT corrctly",
                           kLongRule});
      // Which record, and what about it: without it a wrong line in a
      // file of a million cannot be found.
      if (const std::string shown = ShownDetail(failure); !shown.empty()) console.PrintLine(shown);
      return Verdict::kStop;
    case ErrorCode::kDiskFull:
      PrintLines(console, {kLongRule, "Programme Error", "", "Disk Full", kLongRule});
      return Verdict::kStop;
    case ErrorCode::kBadRecordNumber:
      // Its own block, then the DirectoryHandler's branch for the same
      // code, which prints the block again: the user sees it twice. The
      // second is printed here, so that the failure is reported once.
      PrintStartingDataBlock(console);
      PrintStartingDataBlock(console);
      return Verdict::kStop;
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
      console.PrintNumber(static_cast<std::int16_t>(ErrorNumber(failure.code)));
      console.PrintLine();
      PrintLines(console, {"Sorry not come across this one before", kLongRule});
      return Verdict::kStop;
  }
}
