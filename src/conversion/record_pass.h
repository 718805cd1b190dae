// One pass of the record loop as both pipelines take it: the record read
// (on the one thread that reads the database), then parsed, selected,
// computed and built (on whichever thread does the work).
#pragma once

#include <cstdint>
#include <exception>

#include "conversion/database.h"
#include "conversion/elm_line.h"
#include "conversion/record_pipeline.h"
#include "textconv/error_code.h"

struct ElmFolder;

// What one pass of the record loop comes to.
struct Pass {
  enum class Outcome : std::uint8_t {
    kWrite,         // the line is built: write it
    kNotSelected,   // read and parsed; the selection passed it over
    kReadFailed,    // the read itself failed: the run cannot go on
    kNumberFailed,  // the asteroid number did not read: no file name
    kBadRecord,     // a later field, the elements or a picture failed
    kPastEnd,       // the zero-filled record after the last: nothing to write
  };
  Outcome outcome = Outcome::kWrite;
  float r = 0;
  float asteroid_number = 0;  // as read: 0 for none
  float file_number = 0;      // the asteroid number, or r when it has none
  bool last = false;      // r > end - 1, or the end of the file was read
  bool at_end_number = false;  // `last` because of the end number
  RaisedError failure{ErrorCode::kNone, {}};
  std::exception_ptr other;  // anything that is not an ErrorCode
  // For a bad record: the step that failed, and what BadRecord keeps.
  RecordStep step = RecordStep::kNumber;
  FieldText<8> epoch;
  double semimajor_axis = 0;
  RecordBuffer bytes;  // as read, kept for a bad record only
  ElmLine line;        // every column but the stamp
};

inline bool IsBadRecord(Pass::Outcome outcome) {
  return outcome == Pass::Outcome::kNumberFailed || outcome == Pass::Outcome::kBadRecord;
}

// The bad record a pass met, as the reporter and the outcome are told it.
BadRecord BadRecordOf(const Pass& pass);

// A pass taken in record order, as both pipelines report it: counted, told
// to the reporter, and the outcome set where the run ends with it (the
// empty read past the end, a failed read, a bad record under kStop): false
// then. A pass to write is told Converting and counted a record; its file
// and what is told of it after are the caller's.
bool TakePass(const Pass& pass, OnBadRecord on_bad_record, RunReporter& reporter,
              RunOutcome& outcome);

// Whether the run goes on after `pass` (its `last` aside).
bool PassLetsRunGoOn(const Pass& pass, OnBadRecord on_bad_record);

// Reads record pass.r into `buffer`. False when the read failed: the pass
// then says why. `read_empty` tells whether the read delivered nothing
// (past the last slot). A record beyond `most_records` (when not 0) is a
// read that fails, as PipelineOptions says.
bool ReadPassRecord(Database& database, Pass& pass, RecordBuffer& buffer, bool& read_empty,
                    std::int64_t most_records = 0);

// The rest of the pass after its read: the number, the record, the epoch
// (a year 0 that was read is a bad record, the empty read past the end
// ends the run), the selection, the elements and, where `build_line`, the
// line without its stamp.
void ConvertPassRecord(Pass& pass, const RecordBuffer& buffer, bool read_empty,
                       const CountrySettings& country, const PipelineOptions& options,
                       bool build_line);

// Whether the pipeline builds the line of a record it takes: always where
// files are written, and in a dry run only to compare with the file there.
inline bool BuildsLines(const PipelineOptions& options) {
  return options.write_files || options.changed_only;
}

// What became of the file of a pass to write.
enum class FileDone : std::uint8_t {
  kWritten,    // written whole (counted so in a dry run)
  kUnchanged,  // it held the line already and was left as it was
};

// The file of a pass to write, as both pipelines write it: left as it is
// where options.changed_only finds it holding the line already (columns
// 1-125 and a stamp of the stamp's form), else stamped from the folder's
// clock and written; a dry run writes nothing. Raises what WriteElmFile
// raises.
FileDone WritePassFile(ElmFolder& folder, StampCache& stamps, Pass& pass,
                       const PipelineOptions& options);

// The file of a pass counted in `counts` as `done` says, and told to the
// reporter (Written or Unchanged).
void CountPassFile(FileDone done, const Pass& pass, RunCounts& counts, RunReporter& reporter);
