// The record pipeline on its own: what a reporter is told and in which
// order, every way a run ends, the selection and the bad-record policy, and
// that nothing is written past a stopping point although the reader has
// gone ahead of it.
#include "conversion/record_pipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/conversion_harness.h"
#include "conversion/database.h"
#include "conversion/elm_folder.h"
#include "conversion/elm_line.h"
#include "conversion/open_database.h"
#include "shell/base/program_end.h"
#include "shell/base/signals.h"

// What gtest shows of a run's shared files (found by argument lookup).
void PrintTo(const SharedFiles& shared, std::ostream* out) {
  *out << shared.files << " files, " << shared.records << " records:";
  for (const SharedFile& file : shared.first) {
    *out << " " << file.file_number << " (" << file.record_count << ":";
    for (float r : file.records) *out << " " << r;
    *out << ")";
  }
}

namespace {

using conversion_fixtures::ConversionRun;
using conversion_fixtures::DatabaseBytes;
using conversion_fixtures::FiveRecords;
using conversion_fixtures::ReadBytes;
using conversion_fixtures::RunResult;
using conversion_fixtures::SetName;
using conversion_fixtures::SetNumber;
using conversion_fixtures::WorkedCeresFile;
using conversion_fixtures::WriteBytes;
using conversion_fixtures::NumberedRecords;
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
    if (signal_at_written != 0 && written == signal_at_written) SimulateTerminationSignal(SIGTERM);
  }
  void Unchanged(float r, float file_number) override {
    events.push_back("unchanged " + Text(r) + " as " + Text(file_number));
  }
  void Rejected(float r, const BadRecord& bad) override {
    events.push_back("rejected " + Text(r) + ": " + std::to_string(ErrorNumber(bad.failure.code)));
    rejected_bytes.push_back(std::string(bad.bytes.bytes.data(), 12));
  }
  void Progress(const RunCounts& counts) override { progress.push_back(counts); }
  bool StopRequested() override { return stop_after != 0 && written >= stop_after; }
  void Ended(const RunOutcome& outcome) override {
    ++ended;
    events.push_back("ended");
    (void)outcome;
  }

  int stop_after = 0;  // files written before StopRequested says yes
  int signal_at_written = 0;  // SIGTERM comes as this file is told written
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

// `host`: the files named by the ELM folder's host path, as the command
// line names them (which --changed-only needs).
PipelineRun RunRecords(ConversionRun& fixture, const PipelineOptions& options,
                       RecordingReporter& reporter, bool host = false) {
  PipelineRun result;
  result.run = fixture.Start(
      [&](Program& program) {
        ElmFolder folder = ElmFolderOf(program);
        if (host) folder.ElmHostDir = fixture.Elm();
        std::unique_ptr<::Database> database = OpenDatabase(program);
        result.outcome = RunPipeline(folder, *database, options, reporter);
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
    EXPECT_EQ(ShownDetail(result.outcome.failure), row.detail);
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
        ElmFolder folder = ElmFolderOf(program);
        outcome = RunPipeline(folder, *database, Range(1, 5), reporter);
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
  EXPECT_EQ(std::string(result.outcome.bad_record.bytes.bytes.data(), 266), ZeroAxisLine());
  // What failed, as the pass knew it: the orbit of record 3, its axis 0.
  EXPECT_EQ(result.outcome.bad_record.step, RecordStep::kOrbit);
  EXPECT_EQ(result.outcome.bad_record.failure.record, 3);
  EXPECT_EQ(result.outcome.bad_record.semimajor_axis, 0.0);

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
      EXPECT_EQ(ShownDetail(result.outcome.failure), row.detail);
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

// ---- several workers ----


// Record `r` of `records` made one whose orbit divides by zero.
void MakeBad(std::vector<std::string>& records, int r) {
  char number[8];
  std::snprintf(number, sizeof number, "%5d", r);
  records[static_cast<std::size_t>(r - 1)] = number + ZeroAxisLine().substr(5);
}

// Every file of the folder with its stamp (columns 126-161) masked.
std::map<std::string, std::string> MaskedFiles(const ConversionRun& fixture) {
  std::map<std::string, std::string> files;
  for (const std::string& name : fixture.ElmFiles()) {
    std::string bytes = fixture.ElmFile(name);
    if (bytes.size() == 163) bytes.replace(125, 36, 36, '#');
    files[name] = bytes;
  }
  return files;
}

PipelineOptions WithJobs(PipelineOptions options, int jobs) {
  options.jobs = jobs;
  return options;
}

TEST(RecordPipeline, SeveralWorkersWriteTheSameFilesAndReportInRecordOrder) {
  std::vector<std::string> records = NumberedRecords(700);
  MakeBad(records, 301);
  MakeBad(records, 302);
  MakeBad(records, 650);
  PipelineOptions options = Range(1, 9999);
  options.on_bad_record = OnBadRecord::kSkip;
  ConversionRun one;
  one.PutDatabase(DatabaseBytes(records));
  RecordingReporter one_reporter;
  const PipelineRun one_result = RunRecords(one, options, one_reporter);
  ASSERT_EQ(one_result.outcome.counts, (RunCounts{.records = 700, .written = 697, .rejected = 3}));
  for (int jobs : {2, 4, 7}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(records));
    RecordingReporter reporter;
    const PipelineRun result = RunRecords(fixture, WithJobs(options, jobs), reporter);
    EXPECT_EQ(reporter.events, one_reporter.events);
    EXPECT_EQ(reporter.rejected_bytes, one_reporter.rejected_bytes);
    EXPECT_EQ(result.outcome.counts, one_result.outcome.counts);
    EXPECT_EQ(result.outcome.end, RunEnd::kEndOfFile);
    EXPECT_EQ(result.outcome.last_record, 700);
    EXPECT_FALSE(result.outcome.out_of_order);
    EXPECT_EQ(MaskedFiles(fixture), MaskedFiles(one));
    EXPECT_EQ(reporter.ended, 1);
  }
}

// A bad record that stops the run, the end number and a failed read stop
// every worker before any file after them: the files are those of one
// worker, whatever the batches.
TEST(RecordPipeline, SeveralWorkersWriteNothingPastWhereTheRunStops) {
  struct Row {
    const char* name;
    int bad;  // a record that divides by zero, or 0
    float start, end;
    RunEnd end_kind;
    float last_record;
    std::size_t files;
  } rows[] = {
      {"a bad record", 301, 1, 9999, RunEnd::kFailure, 301, 300},
      {"a bad first record of a batch", 129, 1, 9999, RunEnd::kFailure, 129, 128},
      {"the end number", 0, 1, 333, RunEnd::kEndNumber, 333, 333},
      {"the end of the file", 0, 100, 9999, RunEnd::kEndOfFile, 700, 601},
  };
  for (const Row& row : rows) {
    for (int jobs : {1, 4}) {
      SCOPED_TRACE(std::string(row.name) + ", jobs " + std::to_string(jobs));
      std::vector<std::string> records = NumberedRecords(700);
      if (row.bad != 0) MakeBad(records, row.bad);
      ConversionRun fixture;
      fixture.PutDatabase(DatabaseBytes(records));
      RecordingReporter reporter;
      const PipelineRun result =
          RunRecords(fixture, WithJobs(Range(row.start, row.end), jobs), reporter);
      EXPECT_EQ(result.outcome.end, row.end_kind);
      EXPECT_EQ(result.outcome.last_record, row.last_record);
      EXPECT_FALSE(result.outcome.out_of_order);
      std::vector<std::string> expected;
      const auto first = static_cast<std::size_t>(row.start);
      for (std::size_t n = first; n < first + row.files; ++n) {
        expected.push_back(std::to_string(n) + ".elm");
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(fixture.ElmFiles(), expected);
      EXPECT_EQ(result.outcome.counts.written, static_cast<std::int64_t>(row.files));
    }
  }
}

// A write that fails, and a termination signal, stop the workers where
// each stands: the files are whole, every record up to done_to has its
// file, and the counts are those of the files there.
TEST(RecordPipeline, SeveralWorkersStoppedSayWhatIsCertainlyWritten) {
  struct Row {
    const char* name;
    int fail_create;      // the nth new file fails with EIO, or 0
    int signal_at;        // SIGTERM as the nth file is told written, or 0
    RunEnd end_kind;
  } rows[] = {
      {"a write that fails", 250, 0, RunEnd::kFailure},
      {"a termination signal", 0, 200, RunEnd::kSignal},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(NumberedRecords(700)));
    if (row.fail_create != 0) fixture.faulty().FailNth(FsCall::kCreateNew, row.fail_create, EIO);
    RecordingReporter reporter;
    reporter.signal_at_written = row.signal_at;
    const PipelineRun result = RunRecords(fixture, WithJobs(Range(1, 9999), 4), reporter);
    SimulateTerminationSignal(0);
    const RunOutcome& outcome = result.outcome;
    EXPECT_EQ(outcome.end, row.end_kind);
    // Out of order exactly when files after the last pass done were written.
    EXPECT_EQ(outcome.out_of_order, outcome.written_after > 0);
    const std::vector<std::string> files = fixture.ElmFiles();
    EXPECT_EQ(static_cast<std::int64_t>(files.size()), outcome.counts.written);
    std::int64_t in_order = 0;
    for (int r = 1; r <= static_cast<int>(outcome.done_to); ++r) {
      const std::string name = std::to_string(r) + ".elm";
      EXPECT_EQ(fixture.ElmFile(name).size(), 163u) << name;
      ++in_order;
    }
    EXPECT_EQ(static_cast<std::int64_t>(files.size()), in_order + outcome.written_after);
    for (const std::string& name : files) {
      EXPECT_EQ(fixture.ElmFile(name).size(), 163u) << name;  // no temporary, nothing cut
    }
    if (row.end_kind == RunEnd::kFailure) {
      EXPECT_EQ(outcome.failed_at, FailedAt::kWrite);
      EXPECT_EQ(outcome.failure.code, ErrorCode::kDeviceIoError);
      EXPECT_GT(outcome.last_record, outcome.done_to);
      EXPECT_LT(outcome.done_to, 700);
      EXPECT_FALSE(std::filesystem::exists(fixture.Elm() + "/" +
                                           std::to_string(static_cast<int>(outcome.last_record)) +
                                           ".elm"));
    } else {
      EXPECT_EQ(outcome.signal, SIGTERM);
      // The workers may have got to the end before this thread took the
      // signal: all done, and the run still ends as the signal says.
      EXPECT_GE(outcome.done_to, 200);
    }
  }
}

// Holds the first look at each watched file name (its leaf) until the
// thread that looks at it second has gone on to another name, or a second
// has passed: where two workers race for one file, the earlier record's
// write then lands last, unless the run orders the two itself.
class FirstWriteHeld {
 public:
  explicit FirstWriteHeld(std::vector<std::string> leaves) {
    for (std::string& leaf : leaves) names_[std::move(leaf)];
  }
  void Look(const char* path) {
    std::string_view leaf(path);
    leaf.remove_prefix(leaf.find_last_of('/') + 1);
    std::unique_lock lock(mutex_);
    const std::thread::id me = std::this_thread::get_id();
    for (auto& [name, state] : names_) {
      if (state.second == me && name != leaf) state.released = true;
    }
    released_.notify_all();
    const auto found = names_.find(std::string(leaf));
    if (found == names_.end()) return;
    State& state = found->second;
    if (state.first == std::thread::id()) {
      state.first = me;
      released_.wait_for(lock, std::chrono::seconds(1), [&] { return state.released; });
    } else if (state.first != me && state.second == std::thread::id()) {
      state.second = me;
    }
  }

 private:
  struct State {
    std::thread::id first, second;
    bool released = false;
  };
  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, State, std::less<>> names_;
};

// Where two records name one file (a number written twice; an unnumbered
// record, named by its record number, and the asteroid of that number),
// the later record's line stands, with one worker or several, whichever
// worker gets to the file first; the outcome names the files shared.
TEST(RecordPipeline, WhereTwoRecordsNameOneFileTheLaterOnesLineStands) {
  std::vector<std::string> records = NumberedRecords(700);
  // Record 600 is asteroid 5 again, under another name; record 20 is
  // asteroid 700, and record 700 has no number.
  SetNumber(records[599], 1, 5, "5");
  SetName(records[599], "Again");
  SetNumber(records[19], 1, 5, "700");
  SetNumber(records[699], 1, 5, "");
  const SharedFiles shared{
      .files = 2,
      .records = 4,
      .first = {{.file_number = 5, .records = {5, 600}, .record_count = 2},
                {.file_number = 700, .records = {20, 700}, .record_count = 2}}};
  ConversionRun one;
  one.PutDatabase(DatabaseBytes(records));
  RecordingReporter one_reporter;
  const PipelineRun one_result = RunRecords(one, Range(1, 9999), one_reporter);
  ASSERT_EQ(one_result.outcome.counts, (RunCounts{.records = 700, .written = 700}));
  EXPECT_EQ(one_result.outcome.shared, shared);
  EXPECT_EQ(one.ElmFile("5.elm").substr(0, 10), "Again     ");
  EXPECT_EQ(one.ElmFile("700.elm").substr(0, 21), "Ceres               0");
  const std::map<std::string, std::string> expected = MaskedFiles(one);
  for (bool changed_only : {false, true}) {
    SCOPED_TRACE(changed_only ? "changed only, over the files of a run the other way round"
                              : "a fresh folder");
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(records));
    if (changed_only) {
      // Each shared file holds its first record's line: neither is left
      // as it is, and the later line goes over the earlier.
      RecordingReporter first;
      RunRecords(fixture, Range(1, 9999), first, true);
      WriteBytes(fixture.Elm() + "/5.elm", fixture.ElmFile("1.elm").replace(10, 10, "         5"));
      std::string seven_hundred = fixture.ElmFile("1.elm").replace(10, 10, "       700");
      WriteBytes(fixture.Elm() + "/700.elm", seven_hundred);
    }
    FirstWriteHeld held({"5.elm", "700.elm"});
    fixture.faulty().WatchPaths([&held](const char* path) { held.Look(path); });
    RecordingReporter reporter;
    PipelineOptions options = WithJobs(Range(1, 9999), 4);
    options.changed_only = changed_only;
    const PipelineRun result = RunRecords(fixture, options, reporter, true);
    EXPECT_EQ(result.outcome.end, RunEnd::kEndOfFile);
    EXPECT_EQ(result.outcome.shared, shared);
    const std::map<std::string, std::string> files = MaskedFiles(fixture);
    EXPECT_EQ(files.at("5.elm"), expected.at("5.elm"));
    EXPECT_EQ(files.at("700.elm"), expected.at("700.elm"));
    EXPECT_TRUE(files == expected);
  }
}

// Stopped out of order where records share files, what the outcome says
// stays true: every file of a record up to done_to holds what one worker
// leaves when it stops there, and the files written after it are files no
// record up to done_to named.
TEST(RecordPipeline, SeveralWorkersStoppedWhereRecordsShareFilesSayWhatIsCertain) {
  // Records 301 to 700 name the files of records 1 to 400 once more,
  // under names of their own.
  std::vector<std::string> records = NumberedRecords(700);
  for (int r = 301; r <= 700; ++r) {
    std::string& line = records[static_cast<std::size_t>(r - 1)];
    SetNumber(line, 1, 5, std::to_string(r - 300));
    SetName(line, "Again " + std::to_string(r));
  }
  struct Row {
    const char* name;
    int fail_create;  // the nth new file fails with EIO, or 0
    int signal_at;    // SIGTERM as the nth file is told written, or 0
  } rows[] = {
      {"a write that fails", 250, 0},
      {"a termination signal", 0, 350},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(records));
    if (row.fail_create != 0) fixture.faulty().FailNth(FsCall::kCreateNew, row.fail_create, EIO);
    RecordingReporter reporter;
    reporter.signal_at_written = row.signal_at;
    const PipelineRun result = RunRecords(fixture, WithJobs(Range(1, 9999), 4), reporter);
    SimulateTerminationSignal(0);
    const RunOutcome& outcome = result.outcome;
    ASSERT_NE(outcome.end, RunEnd::kEndOfFile);
    ConversionRun one;
    one.PutDatabase(DatabaseBytes(records));
    RecordingReporter one_reporter;
    RunRecords(one, Range(1, outcome.done_to), one_reporter);
    const std::map<std::string, std::string> files = MaskedFiles(fixture);
    std::size_t in_order = 0;
    for (const auto& [name, bytes] : MaskedFiles(one)) {
      SCOPED_TRACE(name);
      ASSERT_EQ(files.count(name), 1u);
      EXPECT_EQ(files.at(name), bytes);
      ++in_order;
    }
    EXPECT_EQ(files.size(), in_order + static_cast<std::size_t>(outcome.written_after));
  }
}

// --changed-only leaves a file only when its stamp has the stamp's form:
// a damaged stamp (NUL bytes in it, blanks, a letter changed) is written
// over, so that the file reads as this program's again.
TEST(RecordPipeline, ChangedOnlyWritesOverADamagedStamp) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(NumberedRecords(300)));
    RecordingReporter first;
    RunRecords(fixture, WithJobs(Range(1, 9999), jobs), first, true);
    const std::string elm = fixture.Elm() + "/";
    const std::map<std::string, std::string> damage = {
        {"5.elm", fixture.ElmFile("5.elm").replace(140, 21, 21, '\0')},
        {"6.elm", fixture.ElmFile("6.elm").replace(125, 36, 36, ' ')},
        {"7.elm", fixture.ElmFile("7.elm").replace(125, 1, "Z")},
    };
    for (const auto& [name, bytes] : damage) WriteBytes(elm + name, bytes);
    RecordingReporter reporter;
    PipelineOptions options = WithJobs(Range(1, 9999), jobs);
    options.changed_only = true;
    const PipelineRun result = RunRecords(fixture, options, reporter, true);
    EXPECT_EQ(result.outcome.counts, (RunCounts{.records = 300, .written = 3, .unchanged = 297}));
    for (const auto& [name, bytes] : damage) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(ReadsAsElmFile(fixture.ElmFile(name)));
      EXPECT_EQ(fixture.ElmFile(name).substr(0, 125), bytes.substr(0, 125));
    }
  }
}

// --changed-only: a file that holds the line but for its stamp is not
// opened for writing; one that differs, or is no plain file of its own
// (another size, other hard links, a symbolic link), is written as always.
// It makes hard links and reads inode times as POSIX has them, so the
// Windows build leaves it out.
#if !defined(_WIN32)
TEST(RecordPipeline, ChangedOnlyLeavesFilesThatHoldTheLineAlready) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(NumberedRecords(600)));
    RecordingReporter first;
    RunRecords(fixture, WithJobs(Range(1, 9999), jobs), first, true);
    const std::map<std::string, std::string> before = MaskedFiles(fixture);
    ASSERT_EQ(before.size(), 600u);
    const std::string elm = fixture.Elm() + "/";
    const std::string outside = fixture.C() + "/";
    // A field changed, a byte added, a hard-linked snapshot, a symbolic
    // link to a copy: the last two with the very bytes the run would keep.
    std::string changed = fixture.ElmFile("5.elm");
    changed[49] = changed[49] == '9' ? '8' : '9';
    WriteBytes(elm + "5.elm", changed);
    WriteBytes(elm + "6.elm", fixture.ElmFile("6.elm") + " ");
    std::filesystem::create_hard_link(elm + "7.elm", outside + "snapshot");
    const std::string eight = fixture.ElmFile("8.elm");
    WriteBytes(outside + "target", eight);
    std::filesystem::remove(elm + "8.elm");
    // Where no symbolic link can be made (Windows without the privilege,
    // Wine), 8.elm is missing instead: written all the same.
    std::error_code no_link;
    std::filesystem::create_symlink(outside + "target", elm + "8.elm", no_link);
    struct stat kept_before {};
    ASSERT_EQ(::stat((elm + "400.elm").c_str(), &kept_before), 0);
    const auto kept_time_before = std::filesystem::last_write_time(elm + "400.elm");
    const std::string kept_bytes = fixture.ElmFile("400.elm");

    for (bool dry : {true, false}) {
      SCOPED_TRACE(dry ? "dry run" : "run");
      const int creates = fixture.faulty().Calls(FsCall::kCreateNew);
      const int rewrites = fixture.faulty().Calls(FsCall::kOpenToRewrite);
      RecordingReporter reporter;
      PipelineOptions options = WithJobs(Range(1, 9999), jobs);
      options.changed_only = true;
      options.write_files = !dry;
      const PipelineRun result = RunRecords(fixture, options, reporter, true);
      EXPECT_EQ(result.outcome.counts,
                (RunCounts{.records = 600, .written = 4, .unchanged = 596}));
      const std::vector<std::string> told(reporter.events.begin(), reporter.events.begin() + 12);
      EXPECT_EQ(told, (std::vector<std::string>{
                          "convert 1 as 1", "unchanged 1 as 1", "convert 2 as 2", "unchanged 2 as 2",
                          "convert 3 as 3", "unchanged 3 as 3", "convert 4 as 4", "unchanged 4 as 4",
                          "convert 5 as 5", "written 5 as 5", "convert 6 as 6", "written 6 as 6"}));
      // Only the four files that differ are opened for writing: each a
      // rewrite or a temporary made new.
      EXPECT_LE(fixture.faulty().Calls(FsCall::kCreateNew) - creates, dry ? 0 : 4);
      EXPECT_LE(fixture.faulty().Calls(FsCall::kOpenToRewrite) - rewrites, dry ? 0 : 4);
    }
    EXPECT_EQ(MaskedFiles(fixture), before);
    struct stat kept_after {};
    ASSERT_EQ(::stat((elm + "400.elm").c_str(), &kept_after), 0);
    EXPECT_EQ(kept_after.st_ino, kept_before.st_ino);
    // To the file system's resolution: nanoseconds on Linux.
    EXPECT_EQ(std::filesystem::last_write_time(elm + "400.elm"), kept_time_before);
    EXPECT_EQ(fixture.ElmFile("400.elm"), kept_bytes);
    // The snapshot and the link's target kept their bytes and are no longer
    // what the folder's names lead to.
    EXPECT_EQ(std::filesystem::hard_link_count(outside + "snapshot"), 1u);
    EXPECT_FALSE(std::filesystem::is_symlink(elm + "8.elm"));
    EXPECT_EQ(ReadBytes(outside + "target"), eight);
  }
}

#endif  // !defined(_WIN32)

}  // namespace
