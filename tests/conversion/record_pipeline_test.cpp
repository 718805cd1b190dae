// The record pipeline on its own: what a reporter is told and in which
// order, every way a run ends, the selection and the bad-record policy, and
// that nothing is written past a stopping point although the reader has
// gone ahead of it.
#include "conversion/record_pipeline.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion_harness.h"
#include "conversion/database.h"
#include "shell/program_end.h"
#include "shell/signals.h"

namespace {

using conversion_fixtures::ConversionRun;
using conversion_fixtures::DatabaseBytes;
using conversion_fixtures::FiveRecords;
using conversion_fixtures::RunResult;
using conversion_fixtures::WorkedCeresFile;
using conversion_fixtures::ZeroAxisLine;

// Every call as one line: "convert 3 as 3", "written 1 as 1",
// "rejected 3: 11", "ended: ...".
class RecordingReporter final : public RunReporter {
 public:
  void Converting(float r, float file_number) override {
    events.push_back("convert " + Text(r) + " as " + Text(file_number));
  }
  void Written(float r, float file_number) override {
    events.push_back("written " + Text(r) + " as " + Text(file_number));
    ++written;
  }
  void Rejected(float r, const RaisedError& failure, const RecordBuffer& bytes) override {
    events.push_back("rejected " + Text(r) + ": " + std::to_string(ErrorNumber(failure.code)));
    rejected_bytes.push_back(std::string(bytes.bytes.data(), 12));
  }
  void Progress(const RunCounts& counts) override { progress.push_back(counts); }
  bool StopRequested() override { return stop_after != 0 && written >= stop_after; }
  void Ended(const RunOutcome& outcome) override {
    ++ended;
    events.push_back("ended");
    (void)outcome;
  }

  int stop_after = 0;  // files written before StopRequested says yes
  int written = 0;
  int ended = 0;
  std::vector<std::string> events;
  std::vector<RunCounts> progress;
  std::vector<std::string> rejected_bytes;

 private:
  static std::string Text(float value) {
    return value == static_cast<float>(static_cast<int>(value)) ? std::to_string(static_cast<int>(value))
                                                                : std::to_string(value);
  }
};

struct PipelineRun {
  RunOutcome outcome;
  RunResult run;
};

PipelineRun RunRecords(ConversionRun& fixture, const PipelineOptions& options, RecordingReporter& reporter) {
  PipelineRun result;
  result.run = fixture.Start(
      [&](Program& program) {
        std::unique_ptr<::Database> database = OpenDatabase(program);
        result.outcome = RunPipeline(program, *database, options, reporter);
      },
      "");
  return result;
}

PipelineOptions Range(float start, float end) {
  PipelineOptions options;
  options.start = start;
  options.end = end;
  return options;
}

// Record 3 of four holds no semimajor axis: its orbit divides by zero.
std::vector<std::string> FourWithABadThird() {
  std::vector<std::string> records = FiveRecords();
  records[2] = ZeroAxisLine();
  records.pop_back();
  return records;
}

TEST(RecordPipeline, TellsTheReporterEachRecordInOrder) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(FiveRecords()));
  RecordingReporter reporter;
  const PipelineRun result = RunRecords(fixture, Range(1, 5), reporter);
  EXPECT_EQ(reporter.events,
            (std::vector<std::string>{"convert 1 as 1", "written 1 as 1", "convert 2 as 4",
                                      "written 2 as 4", "convert 3 as 3", "written 3 as 3",
                                      "convert 4 as 153", "written 4 as 153", "convert 5 as 434",
                                      "written 5 as 434", "ended"}));
  ASSERT_EQ(reporter.progress.size(), 5u);
  EXPECT_EQ(reporter.progress[1], (RunCounts{.records = 2, .written = 2}));
  EXPECT_EQ(result.outcome.counts, (RunCounts{.records = 5, .written = 5}));
  EXPECT_EQ(result.outcome.end, RunEnd::kEndNumber);
  EXPECT_EQ(result.outcome.last_record, 5);
  EXPECT_EQ(fixture.ElmFiles(),
            (std::vector<std::string>{"1.elm", "153.elm", "3.elm", "4.elm", "434.elm"}));
  // The files are the ones block mode writes: the worked example, stamped
  // with the clock at the write.
  EXPECT_EQ(fixture.ElmFile("1.elm"), WorkedCeresFile());
}

TEST(RecordPipeline, EndsWhereItShould) {
  struct Row {
    const char* name;
    std::vector<std::string> records;
    float start, end;
    int stop_after;
    RunEnd end_kind;
    float last_record;
    ErrorCode code;
    std::string detail;  // the record, where the raiser named nothing
    std::vector<std::string> files;
  } rows[] = {
      {"the end number", FiveRecords(), 2, 3, 0, RunEnd::kEndNumber, 3, ErrorCode::kNone, "",
       {"3.elm", "4.elm"}},
      {"the end of the file", FiveRecords(), 4, 99, 0, RunEnd::kEndOfFile, 5, ErrorCode::kNone, "",
       {"153.elm", "434.elm"}},
      {"no record left at the start", FiveRecords(), 9, 12, 0, RunEnd::kEndOfFile, 0,
       ErrorCode::kNone, "", {}},
      {"a stop asked for after the second file", FiveRecords(), 1, 5, 2, RunEnd::kStopRequested,
       2, ErrorCode::kNone, "", {"1.elm", "4.elm"}},
      {"a bad record", FourWithABadThird(), 1, 4, 0, RunEnd::kFailure, 3,
       ErrorCode::kDivisionByZero, "record 3", {"1.elm", "4.elm"}},
      // The reader has built the bad third record before the stop comes: it
      // is neither written nor reported.
      {"a stop just before a bad record", FourWithABadThird(), 1, 4, 2, RunEnd::kStopRequested,
       2, ErrorCode::kNone, "", {"1.elm", "4.elm"}},
      {"a record number beyond a 32-bit offset", FiveRecords(), 16086021, 16086022, 0,
       RunEnd::kFailure, 16086021, ErrorCode::kBadRecordNumber, "record 16086021", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(row.records));
    RecordingReporter reporter;
    reporter.stop_after = row.stop_after;
    const PipelineRun result = RunRecords(fixture, Range(row.start, row.end), reporter);
    EXPECT_EQ(result.outcome.end, row.end_kind);
    EXPECT_EQ(result.outcome.last_record, row.last_record);
    EXPECT_EQ(result.outcome.failure.code, row.code);
    EXPECT_EQ(result.outcome.failure.detail, row.detail);
    EXPECT_EQ(fixture.ElmFiles(), row.files);
    EXPECT_EQ(result.outcome.counts.written, static_cast<std::int64_t>(row.files.size()));
    EXPECT_EQ(reporter.ended, 1);
    EXPECT_EQ(reporter.events.back(), "ended");
    EXPECT_FALSE(result.run.status);
  }
}

TEST(RecordPipeline, ATerminationSignalEndsTheRunBetweenTwoFiles) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(FiveRecords()));
  // Arrives while the first file is written: taken once it is whole.
  class SignalOnFirst final : public RunReporter {
    void Written(float, float) override { SimulateTerminationSignal(SIGTERM); }
  } reporter;
  RunOutcome outcome;
  fixture.Start(
      [&](Program& program) {
        std::unique_ptr<::Database> database = OpenDatabase(program);
        outcome = RunPipeline(program, *database, Range(1, 5), reporter);
      },
      "");
  SimulateTerminationSignal(0);
  EXPECT_EQ(outcome.end, RunEnd::kSignal);
  EXPECT_EQ(outcome.signal, SIGTERM);
  EXPECT_EQ(outcome.last_record, 1);
  EXPECT_EQ(fixture.ElmFiles(), (std::vector<std::string>{"1.elm"}));
}

TEST(RecordPipeline, SkipsBadRecordsWhenToldAndGoesOn) {
  std::vector<std::string> records = FiveRecords();
  records[1] = ZeroAxisLine();  // an orbit that divides by zero
  records[3].replace(0, 5, " 9E99");  // a number beyond single: no file name
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(records));
  RecordingReporter reporter;
  PipelineOptions options = Range(1, 5);
  options.on_bad_record = OnBadRecord::kSkip;
  const PipelineRun result = RunRecords(fixture, options, reporter);
  EXPECT_EQ(reporter.events,
            (std::vector<std::string>{"convert 1 as 1", "written 1 as 1", "convert 2 as 433",
                                      "rejected 2: 11", "convert 3 as 3", "written 3 as 3",
                                      "rejected 4: 6", "convert 5 as 434", "written 5 as 434",
                                      "ended"}));
  EXPECT_EQ(reporter.rejected_bytes,
            (std::vector<std::string>{records[1].substr(0, 12), records[3].substr(0, 12)}));
  EXPECT_EQ(result.outcome.end, RunEnd::kEndNumber);
  EXPECT_EQ(result.outcome.counts, (RunCounts{.records = 5, .written = 3, .rejected = 2}));
  EXPECT_EQ(fixture.ElmFiles(), (std::vector<std::string>{"1.elm", "3.elm", "434.elm"}));

  // A read that fails ends the run whatever the policy.
  ConversionRun far;
  far.PutDatabase(DatabaseBytes(FiveRecords()));
  options = Range(16086021, 16086030);
  options.on_bad_record = OnBadRecord::kSkip;
  RecordingReporter far_reporter;
  const PipelineRun far_result = RunRecords(far, options, far_reporter);
  EXPECT_EQ(far_result.outcome.end, RunEnd::kFailure);
  EXPECT_EQ(far_result.outcome.failure.code, ErrorCode::kBadRecordNumber);
}

TEST(RecordPipeline, TheSelectionPassesRecordsOverWithoutWritingThem) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(FiveRecords()));
  RecordingReporter reporter;
  PipelineOptions options = Range(1, 5);
  options.select = [](const AsteroidRecord& record) { return record.AsteroidNumber > 3; };
  const PipelineRun result = RunRecords(fixture, options, reporter);
  EXPECT_EQ(reporter.events,
            (std::vector<std::string>{"convert 2 as 4", "written 2 as 4", "convert 4 as 153",
                                      "written 4 as 153", "convert 5 as 434", "written 5 as 434",
                                      "ended"}));
  EXPECT_EQ(result.outcome.counts, (RunCounts{.records = 5, .written = 3, .not_selected = 2}));
  ASSERT_EQ(reporter.progress.size(), 5u);  // every pass, selected or not
  EXPECT_EQ(fixture.ElmFiles(), (std::vector<std::string>{"153.elm", "4.elm", "434.elm"}));
}

// Where a failed run failed: the read, the record's content (with its
// bytes, for a report), or the writing of its file.
TEST(RecordPipeline, SaysWhereARunFailed) {
  ConversionRun bad;
  bad.PutDatabase(DatabaseBytes(FourWithABadThird()));
  RecordingReporter reporter;
  PipelineRun result = RunRecords(bad, Range(1, 4), reporter);
  EXPECT_EQ(result.outcome.failed_at, FailedAt::kRecord);
  EXPECT_EQ(std::string(result.outcome.failed_bytes.bytes.data(), 266), ZeroAxisLine());

  ConversionRun far;
  far.PutDatabase(DatabaseBytes(FiveRecords()));
  result = RunRecords(far, Range(16086021, 16086022), reporter);
  EXPECT_EQ(result.outcome.failed_at, FailedAt::kRead);

  ConversionRun full;
  full.PutDatabase(DatabaseBytes(FiveRecords()));
  full.faulty().FailNth(FsCall::kOpenToRewrite, 1, EACCES);
  result = RunRecords(full, Range(1, 5), reporter);
  EXPECT_EQ(result.outcome.end, RunEnd::kFailure);
  EXPECT_EQ(result.outcome.failed_at, FailedAt::kWrite);
  EXPECT_EQ(result.outcome.failure.code, ErrorCode::kPathFileAccessError);
}

// Only the read past the last slot, which delivers nothing, ends a run
// quietly. A record of the file whose epoch reads as year 0 is a bad record
// naming itself, wherever it stands: inside the file, or last without its
// line end (the end flag is set, yet the read delivered the record).
TEST(RecordPipeline, AnEpochYearOfZeroInTheFileIsABadRecord) {
  std::vector<std::string> inside = FiveRecords();
  inside[2].replace(105, 8, "        ");
  std::vector<std::string> last = FiveRecords();
  last[4].replace(105, 8, "        ");
  std::string last_unended = DatabaseBytes(last);
  last_unended.pop_back();
  struct Row {
    const char* name;
    std::string database;
    OnBadRecord policy;
    std::vector<std::string> events;
    RunEnd end;
    std::string detail;
  } rows[] = {
      {"inside, stop", DatabaseBytes(inside), OnBadRecord::kStop,
       {"convert 1 as 1", "written 1 as 1", "convert 2 as 4", "written 2 as 4", "convert 3 as 3",
        "ended"},
       RunEnd::kFailure, "record 3: its epoch reads as year 0"},
      {"inside, skip", DatabaseBytes(inside), OnBadRecord::kSkip,
       {"convert 1 as 1", "written 1 as 1", "convert 2 as 4", "written 2 as 4", "convert 3 as 3",
        "rejected 3: 5", "convert 4 as 153", "written 4 as 153", "convert 5 as 434",
        "written 5 as 434", "ended"},
       RunEnd::kEndOfFile, ""},
      {"last, without its line end", last_unended, OnBadRecord::kStop,
       {"convert 1 as 1", "written 1 as 1", "convert 2 as 4", "written 2 as 4", "convert 3 as 3",
        "written 3 as 3", "convert 4 as 153", "written 4 as 153", "convert 5 as 434", "ended"},
       RunEnd::kFailure, "record 5: its epoch reads as year 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun fixture;
    fixture.PutDatabase(row.database);
    RecordingReporter reporter;
    PipelineOptions options = Range(1, 99);
    options.on_bad_record = row.policy;
    const PipelineRun result = RunRecords(fixture, options, reporter);
    EXPECT_EQ(reporter.events, row.events);
    EXPECT_EQ(result.outcome.end, row.end);
    if (row.end == RunEnd::kFailure) {
      EXPECT_EQ(result.outcome.failure.code, ErrorCode::kIllegalFunctionCall);
      EXPECT_EQ(result.outcome.failure.detail, row.detail);
    }
  }
}

TEST(RecordPipeline, ADryRunBuildsAndCountsEveryLineAndWritesNothing) {
  std::vector<std::string> records = FiveRecords();
  records[1] = ZeroAxisLine();
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(records));
  RecordingReporter reporter;
  PipelineOptions options = Range(1, 5);
  options.write_files = false;
  options.on_bad_record = OnBadRecord::kSkip;
  const PipelineRun result = RunRecords(fixture, options, reporter);
  EXPECT_EQ(result.outcome.counts, (RunCounts{.records = 5, .written = 4, .rejected = 1}));
  EXPECT_EQ(fixture.ElmFiles(), std::vector<std::string>{});
  // The database is the one file opened; nothing is written anywhere.
  EXPECT_EQ(fixture.faulty().Calls(FsCall::kOpenToRead), 1);
  EXPECT_EQ(fixture.faulty().Calls(FsCall::kCreateNew) +
                fixture.faulty().Calls(FsCall::kOpenToRewrite),
            0);
  EXPECT_EQ(fixture.faulty().Calls(FsCall::kWrite) + fixture.faulty().Calls(FsCall::kWriteAt), 0);
}

// A read that a termination signal cut short (a pipe that sends nothing)
// ends the run as the signal does between two files: with the counts of
// what was written, and the reporter told.
TEST(RecordPipeline, AReadCutShortByASignalEndsTheRunWithItsCounts) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(FiveRecords()));
  RecordingReporter reporter;
  PipelineOptions options = Range(1, 5);
  int seen = 0;
  // On the reader's thread, where the read would give up.
  options.select = [&seen](const AsteroidRecord&) {
    if (++seen == 3) {
      SimulateTerminationSignal(SIGTERM);
      throw ProgramEnd{128 + SIGTERM};
    }
    return true;
  };
  const PipelineRun result = RunRecords(fixture, options, reporter);
  SimulateTerminationSignal(0);
  EXPECT_EQ(result.outcome.end, RunEnd::kSignal);
  EXPECT_EQ(result.outcome.signal, SIGTERM);
  // The writer may see the signal after the first file or take the second
  // first; either way the counts are those of the files there.
  const std::vector<std::string> files = fixture.ElmFiles();
  ASSERT_GE(files.size(), 1u);
  ASSERT_LE(files.size(), 2u);
  EXPECT_EQ(files[0], "1.elm");
  const auto written = static_cast<std::int64_t>(files.size());
  EXPECT_EQ(result.outcome.counts, (RunCounts{.records = written, .written = written}));
  EXPECT_EQ(reporter.ended, 1);
}

}  // namespace
