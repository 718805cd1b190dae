// One pass of the record loop: the read, and what follows it.
#include "conversion/record_pass.h"

#include <string>
#include <utility>

#include "conversion/elements.h"
#include "conversion/elm_folder.h"
#include "textconv/arithmetic.h"
#include "textconv/date_time.h"
#include "textconv/number_parse.h"

namespace {

// Said where the raiser could not: among a million records, which. A read
// that names its file (an I/O error) is the file's failure, not a record's.
void NoteFailure(Pass& pass, RaisedError&& failure, std::int32_t record_number,
                 const RecordBuffer& buffer) {
  pass.failure = std::move(failure);
  RaisedError& noted = pass.failure;
  if (record_number != 0 && noted.record == 0 &&
      ((noted.detail.empty() && noted.file.empty()) ||
       pass.outcome != Pass::Outcome::kReadFailed)) {
    noted.record = record_number;
  }
  if (IsBadRecord(pass.outcome)) pass.bytes = buffer;
}

}  // namespace

BadRecord BadRecordOf(const Pass& pass) {
  BadRecord bad;
  bad.failure = pass.failure;
  bad.step = pass.step;
  if (pass.outcome == Pass::Outcome::kBadRecord) {
    bad.asteroid_number = pass.asteroid_number;
  }
  if (pass.step >= RecordStep::kEpoch) {
    bad.epoch = pass.epoch;
    bad.semimajor_axis = pass.semimajor_axis;
  }
  bad.bytes = pass.bytes;
  return bad;
}

bool PassLetsRunGoOn(const Pass& pass, OnBadRecord on_bad_record) {
  if (pass.other) return false;
  return pass.outcome == Pass::Outcome::kWrite || pass.outcome == Pass::Outcome::kNotSelected ||
         (IsBadRecord(pass.outcome) && on_bad_record == OnBadRecord::kSkip);
}

bool ReadPassRecord(Database& database, Pass& pass, RecordBuffer& buffer, bool& read_empty,
                    std::int64_t most_records) {
  pass.outcome = Pass::Outcome::kReadFailed;
  pass.other = nullptr;
  std::int32_t record_number = 0;
  try {
    record_number = RoundToInteger(pass.r, 32);
    database.ReadRecord(record_number, buffer);
    // A stream says where it ends only once it is read past its last
    // record: the read past it, which delivers nothing, is no record.
    if (most_records > 0 && record_number > most_records && !database.LastReadEmpty()) {
      Raise(ErrorCode::kIllegalFunctionCall,
            std::string(kTooManyRecords) + " (" + std::to_string(most_records) + ")");
    }
    read_empty = database.LastReadEmpty();
    pass.outcome = Pass::Outcome::kWrite;
    return true;
  } catch (RaisedError& failure) {
    NoteFailure(pass, std::move(failure), record_number, buffer);
  } catch (...) {
    pass.other = std::current_exception();
  }
  return false;
}

void ConvertPassRecord(Pass& pass, const RecordBuffer& buffer, bool read_empty,
                       const CountrySettings& country, const PipelineOptions& options,
                       bool build_line) {
  const std::int32_t record_number = RoundToInteger(pass.r, 32);
  try {
    pass.outcome = Pass::Outcome::kNumberFailed;
    pass.step = RecordStep::kNumber;
    const float n = ParseAsteroidNumber(buffer);
    pass.asteroid_number = n;
    pass.file_number = n != 0 ? n : pass.r;
    pass.outcome = Pass::Outcome::kBadRecord;
    pass.step = RecordStep::kFields;
    const AsteroidRecord record = ParseRecord(buffer, n);
    pass.step = RecordStep::kEpoch;
    pass.epoch = record.Epoch;
    pass.semimajor_axis = record.SemimajorAxis;
    const EpochParts epoch = ComputeEpoch(record);
    // The read past the last slot delivers nothing: zero bytes, epoch
    // year 0, and a semimajor axis of 0 that would divide by zero. Only
    // that record ends the run quietly; one of the file whose epoch reads
    // as year 0 would end it short in silence, every later record lost.
    if (epoch.EpochYear == 0) {
      pass.step = RecordStep::kYearZero;
      if (!read_empty) Raise(ErrorCode::kIllegalFunctionCall, std::string(kEpochYearZero));
      pass.outcome = Pass::Outcome::kPastEnd;
      return;
    }
    if (options.select && !options.select(record)) {
      pass.outcome = Pass::Outcome::kNotSelected;
      return;
    }
    pass.step = RecordStep::kOrbit;
    const ElementSet elements = ComputeOrbit(record, epoch);
    CheckOrbitValues(record, epoch);
    // Every picture of the line formats whatever the number, so a dry
    // run's line could fail nothing the elements have not; building it
    // would be a quarter of a dry run's time, on the thread it waits on.
    pass.step = RecordStep::kLine;
    if (build_line) pass.line = BuildElmBody(record, elements, country);
    pass.outcome = Pass::Outcome::kWrite;
  } catch (RaisedError& failure) {
    NoteFailure(pass, std::move(failure), record_number, buffer);
  } catch (...) {
    pass.other = std::current_exception();
  }
}

bool TakePass(const Pass& pass, OnBadRecord on_bad_record, RunReporter& reporter,
              RunOutcome& outcome) {
  RunCounts& counts = outcome.counts;
  if (pass.outcome != Pass::Outcome::kPastEnd) outcome.last_record = pass.r;
  switch (pass.outcome) {
    case Pass::Outcome::kPastEnd:
      outcome.end = RunEnd::kEndOfFile;
      return false;
    case Pass::Outcome::kReadFailed:
      outcome.end = RunEnd::kFailure;
      outcome.failure = pass.failure;
      outcome.failed_at = FailedAt::kRead;
      return false;
    case Pass::Outcome::kBadRecord:
    case Pass::Outcome::kNumberFailed:
      if (pass.outcome == Pass::Outcome::kBadRecord) {
        reporter.Converting(pass.r, pass.file_number);
      }
      ++counts.records;
      if (on_bad_record == OnBadRecord::kStop) {
        outcome.end = RunEnd::kFailure;
        outcome.failure = pass.failure;
        outcome.failed_at = FailedAt::kRecord;
        outcome.bad_record = BadRecordOf(pass);
        return false;
      }
      ++counts.rejected;
      reporter.Rejected(pass.r, BadRecordOf(pass));
      return true;
    case Pass::Outcome::kNotSelected:
      ++counts.records;
      ++counts.not_selected;
      return true;
    case Pass::Outcome::kWrite:
      reporter.Converting(pass.r, pass.file_number);
      ++counts.records;
      return true;
  }
  return true;
}

FileDone WritePassFile(ElmFolder& folder, StampCache& stamps, Pass& pass,
                       const PipelineOptions& options) {
  if (options.changed_only && ElmFileUnchanged(folder, pass.line, pass.file_number)) {
    return FileDone::kUnchanged;
  }
  if (options.write_files) {
    StampElmLine(pass.line, stamps.For(CurrentDateTime(folder.clock), folder.country));
    WriteElmFile(folder, pass.line, pass.file_number);
  }
  return FileDone::kWritten;
}

void CountPassFile(FileDone done, const Pass& pass, RunCounts& counts, RunReporter& reporter) {
  if (done == FileDone::kUnchanged) {
    ++counts.unchanged;
    reporter.Unchanged(pass.r, pass.file_number);
  } else {
    ++counts.written;
    reporter.Written(pass.r, pass.file_number);
  }
}
