// What both command-line runs say the same way: the message line, the
// words of an errno, where the progress goes, the JSON summary's write.
#include "conversion/command_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "shell/files/file_system.h"
#include "support/convert_seams.h"
#include "support/fake_clock.h"

namespace {

// The seams' streams into strings; standard output can be made to fail.
struct Streams {
  std::string err, out;
  bool out_writes = true;
  HostFileSystem files;
  FakeClock clock;
  CountrySettings country;
  // The returned seams hold a lambda that captures `this`, so the Streams must stay in place and
  // outlive them.
  ConvertSeams Seams(bool smart) {
    ConvertSeams seams = TestConvertSeams(files, clock, country, out, err, "");
    seams.standard_output = [this](std::string_view text) {
      // errno is set before the false return because the caller words the failure from it; the
      // last test expects EPIPE to come out as "Broken pipe". A failed write leaves `out`
      // untouched.
      if (!out_writes) errno = EPIPE;
      if (out_writes) out += text;
      return out_writes;
    };
    seams.error_is_smart_terminal = smart;
    seams.error_columns = 40;
    return seams;
  }
};

TEST(CommandReport, MessageLinesAndErrnoWords) {
  Streams streams;
  ConvertSeams seams = streams.Seams(false);
  // An address may carry control characters that would drive the terminal. ESC and BEL must reach
  // standard error as the visible text \x1B and \x07, not as the bytes themselves.
  SayLine(seams, "https://a.org/\x1b]0;owned\a: HTTP 404");
  EXPECT_EQ(streams.err, "vantrel: https://a.org/\\x1B]0;owned\\x07: HTTP 404\n");
  EXPECT_EQ(ErrnoWords(ENOSPC), "Disk full (error 61)");
  EXPECT_EQ(ErrnoWords(EACCES), "Path/File access error (error 75)");
  EXPECT_EQ(CodeWords(ErrorCode::kFileNotFound), "File not found (error 53)");
}

TEST(CommandReport, WhereTheProgressGoes) {
  struct Row {
    bool quiet;
    ProgressMode mode;
    bool smart;
    const char* drawn;  // nullptr: no printer
  };
  // The terminal decides only under kAuto: kAlways draws without one, kNever stays silent on one,
  // and quiet wins even over kAlways.
  const Row rows[] = {
      {false, ProgressMode::kAuto, true, "\rvantrel: 1 of 2\x1b[K"},
      {false, ProgressMode::kAuto, false, nullptr},
      {false, ProgressMode::kAlways, false, "vantrel: 1 of 2\n"},
      {false, ProgressMode::kAlways, true, "\rvantrel: 1 of 2\x1b[K"},
      {false, ProgressMode::kNever, true, nullptr},
      {true, ProgressMode::kAlways, true, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.quiet) + " " + std::to_string(static_cast<int>(row.mode)) +
                 " " + std::to_string(row.smart));
    Streams streams;
    ConvertSeams seams = streams.Seams(row.smart);
    ConvertOptions options;
    options.quiet = row.quiet;
    options.progress = row.mode;
    std::optional<ProgressPrinter> printer = MakeProgressPrinter(options, seams);
    // An ASSERT, because a printer made where none was expected would go on to build a std::string
    // from a null `drawn`.
    ASSERT_EQ(printer.has_value(), row.drawn != nullptr);
    if (!printer) continue;
    printer->Update(0, [] { return std::string("1 of 2"); });
    // A few redraws a second on a terminal, once a second as lines.
    printer->Update(0.5, [] { return std::string("2 of 2"); });
    // On a terminal the second text overdraws the first: \r returns to the line start and \x1b[K
    // clears what is left of it. As lines, 0.5 s is too soon for a second one, so only the first
    // stands.
    EXPECT_EQ(streams.err, row.smart ? std::string(row.drawn) + "\rvantrel: 2 of 2\x1b[K"
                                     : std::string(row.drawn));
  }
}

TEST(CommandReport, AJsonSummaryThatCannotBeWrittenFailsARunThatDidNot) {
  struct Row {
    bool writes;
    int status;
    int ended;
  };
  // A failed write turns status 0 into 74, but a run that already ended with 75 keeps its own
  // status.
  const Row rows[] = {{true, 0, 0}, {true, 69, 69}, {false, 0, 74}, {false, 75, 75}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.writes) + " " + std::to_string(row.status));
    Streams streams;
    streams.out_writes = row.writes;
    ConvertSeams seams = streams.Seams(false);
    EXPECT_EQ(WriteJsonSummary(seams, "{\"status\":0}\n", row.status), row.ended);
    EXPECT_EQ(streams.out, row.writes ? "{\"status\":0}\n" : "");
    EXPECT_EQ(streams.err, row.writes ? ""
                                      : "vantrel: standard output: cannot write the JSON summary: "
                                        "Broken pipe\n");
  }
}

}  // namespace
