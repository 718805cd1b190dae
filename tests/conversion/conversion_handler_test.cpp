// The ConversionHandler's table: each code's block, the detail line of a
// database in the wrong format, and how each ends, with its one line on
// standard error.
#include "conversion/conversion_handler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/conversion_harness.h"
#include "shell/startup/error_handling.h"

namespace {

using conversion_fixtures::ConversionRun;
using conversion_fixtures::RunResult;

const std::string kLong = std::string(64, '_') + "\r\n";
const std::string kShort = std::string(63, '_') + "\r\n";
const std::string kDataBlock =
    std::string(64, '-') +
    "\r\n\r\nIncorrect Starting Data Please Try Again...could be negative values?\r\n\r\n" +
    std::string(65, '_') + "\r\n";
const std::string kStop = "\r\n\r\nSTOP in line 0 of module BRONKIV  at address 1A07:1000\r\n";

RunResult Fail(ErrorCode code, const std::string& detail) {
  ConversionRun fixture;
  return fixture.Start(
      [&](Program& program) {
        MakeActive(program, ConversionHandler);
        ResumePoint(program, [&] { Raise(code, detail); });
        ADD_FAILURE() << "the handler continued";
      },
      "");
}

TEST(ConversionHandler, EachCodePrintsItsBlockAndEndsTheRun) {
  struct Row {
    const char* name;
    ErrorCode code;
    std::string detail;
    std::string transcript;
  } rows[] = {
      // The database vanished: its block, then the end without the report.
      {"53", ErrorCode::kFileNotFound, "/data/astorb.dat",
       "\r\n\r\n" + kShort + "Programme Error\r\n\r\nAsteroid element file ASTORB.DAT\r\n" + kLong},
      {"5", ErrorCode::kIllegalFunctionCall, "",
       "\r\n\r\n" + kLong +
           "Programme Error\r\n\r\n Asteroid elemet file ASTORB.DAT is in the wrong FORMAT\r\n"
           "\r\nThe file has NOT been converted to ASTORB.DAT corrctly\r\n" +
           kLong + kStop},
      // Which record, and why, on a line of its own after the block.
      {"5", ErrorCode::kIllegalFunctionCall, "record 7: its epoch reads as year 0",
       "\r\n\r\n" + kLong +
           "Programme Error\r\n\r\n Asteroid elemet file ASTORB.DAT is in the wrong FORMAT\r\n"
           "\r\nThe file has NOT been converted to ASTORB.DAT corrctly\r\n" +
           kLong + "record 7: its epoch reads as year 0\r\n" + kStop},
      {"61", ErrorCode::kDiskFull, "/elm/1.elm",
       kLong + "Programme Error\r\n\r\nDisk Full\r\n" + kLong + kStop},
      // Its own block and the DirectoryHandler's for the same code.
      {"63", ErrorCode::kBadRecordNumber, "", kDataBlock + kDataBlock + kStop},
      {"67", ErrorCode::kTooManyFiles, "",
       kLong + "Programme Error\r\n\r\n"
               "Too many files, you are probably saving in the root directory which\r\n"
               "has a limit of around 500 files, save the *.elm files in a subdirectory\r\n"
               "Rerun the programme and enter a new path for the ELM and SKY files\r\n" +
           kLong + kStop},
      // Any other: the code as a number item (sign position, digits, blank).
      {"6", ErrorCode::kOverflow, "",
       kLong + "Error  6 \r\nSorry not come across this one before\r\n" + kLong + kStop},
      {"62", ErrorCode::kInputPastEndOfFile, "",
       kLong + "Error  62 \r\nSorry not come across this one before\r\n" + kLong + kStop},
      {"68", ErrorCode::kDeviceUnavailable, "c:",
       kLong + "Error  68 \r\nSorry not come across this one before\r\n" + kLong + kStop},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.detail);
    const RunResult run = Fail(row.code, row.detail);
    EXPECT_EQ(run.status, std::optional<int>(1));
    EXPECT_EQ(run.transcript, row.transcript);
    EXPECT_EQ(run.error_lines,
              std::vector<std::string>{FailureLineText(RaisedError{row.code, row.detail})});
  }
}

}  // namespace
