// The record pipeline shared by block mode and the convert command: records
// read, parsed, computed and built ahead on a second thread; files written
// one after the other in record order on the caller's thread; nothing
// written past a stopping point. The two callers differ only in what their
// reporter shows and in which records they take. The convert command may
// ask for several workers (`jobs`): the database is still read as one
// stream, the records are computed and their files written by the workers
// in any order, and the reporter still hears of every pass in record order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "conversion/database.h"
#include "conversion/shared_files.h"
#include "textconv/error_code.h"

struct ElmFolder;

// What a record of the file whose epoch reads as year 0 raises (5) with,
// beside its record number.
inline constexpr std::string_view kEpochYearZero = "its epoch reads as year 0";

// The detail of the read of a record beyond PipelineOptions::most_records.
inline constexpr std::string_view kTooManyRecords = "more records than --max-records allows";

// The step of a record's conversion that failed, as the pass knew it.
enum class RecordStep : std::uint8_t {
  kNumber,    // the asteroid number field: no file name
  kFields,    // another number field (the failure's field names it)
  kEpoch,     // the epoch's parts or their day number
  kYearZero,  // an epoch of the file that reads as year 0
  kOrbit,     // the elements
  kLine,      // a picture of the line
};

// A record that could not be converted: what failed and what the words
// about it need, so that nothing takes the record through its steps again.
struct BadRecord {
  RaisedError failure{ErrorCode::kNone, {}};  // its code, record and field
  RecordStep step = RecordStep::kNumber;
  std::optional<float> asteroid_number;  // once the number field has read
  FieldText<8> epoch;                    // as read, from kEpoch on
  double semimajor_axis = 0;             // as read, from kEpoch on
  RecordBuffer bytes;                    // as read
};

// How a run ended.
enum class RunEnd : std::uint8_t {
  kEndNumber,      // the pass with r > end - 1 was done
  kEndOfFile,      // the last record of the file was done, or none was left
  kStopRequested,  // the reporter asked to stop after a written file (Z, Ctrl+C)
  kSignal,         // a termination signal, taken after a written file
  kFailure,        // a read, a record or a file failed: `failure` says which
};

// What a record whose content cannot be converted does to the run (a field
// that does not read, an orbit that divides by zero). A read that fails
// always ends the run: every record after it would fail the same way or be
// read out of its columns.
enum class OnBadRecord : std::uint8_t {
  kStop,  // the run ends at it, with the failure
  kSkip,  // the reporter's Rejected is told, and the run goes on
};

struct PipelineOptions {
  // Record numbers as block mode counts them: r starts at `start` and grows
  // by 1 (stored as single); the pass with r > end - 1 is the last.
  float start = 1;
  float end = 1;
  // Which parsed records get a file; empty takes every one. Called on the
  // reader thread: it may look only at the record it is given.
  std::function<bool(const AsteroidRecord&)> select;
  OnBadRecord on_bad_record = OnBadRecord::kStop;
  // False for a dry run: every record is read, parsed and computed and
  // counted as written; no line is built and no file is touched.
  bool write_files = true;
  // A file that already holds the record's line but for the stamp (a
  // regular 163-byte file with one link) is left as it is, not opened for
  // writing: counted as unchanged, and told to Unchanged. In a dry run the
  // comparison is made all the same, to count what would change.
  bool changed_only = false;
  // Workers that compute records and write their files. 1 is the one
  // writing loop in record order; more write in any order, with the
  // promises below (what RunOutcome says of where a run stopped).
  int jobs = 1;
  // The most records the database may hold; 0 for no bound. A read of a
  // record beyond it fails (5, its detail kTooManyRecords and the bound)
  // before that record is converted: a stream cannot be counted
  // beforehand.
  std::int64_t most_records = 0;
};

struct RunCounts {
  std::int64_t records = 0;       // passes done: written, not selected or rejected
  std::int64_t written = 0;       // files written whole (lines built, in a dry run)
  std::int64_t not_selected = 0;  // passed over by `select`
  std::int64_t rejected = 0;      // bad records passed over under kSkip
  std::int64_t unchanged = 0;     // files left as they were (changed_only)
  bool operator==(const RunCounts&) const = default;
};

// Where a run that ended in a failure failed.
enum class FailedAt : std::uint8_t {
  kNone,
  kRead,    // reading the database
  kRecord,  // the record's content: a field, its orbit, its line
  kWrite,   // writing its file (or a reporter's call)
};

struct RunOutcome {
  RunEnd end = RunEnd::kEndOfFile;
  // r of the last pass that was done: its file written, or the one that
  // failed; 0 when no pass was done.
  float last_record = 0;
  int signal = 0;  // for kSignal
  RaisedError failure{ErrorCode::kNone, {}};  // for kFailure
  FailedAt failed_at = FailedAt::kNone;        // for kFailure
  BadRecord bad_record;                        // for kFailure at kRecord
  RunCounts counts;
  // With several workers, a run that a write failure, a signal or a stop
  // request ended left its files in no order: every pass up to `done_to`
  // (an r; start - 1 when none) is done, and passes after it were done
  // too (counted in `counts`): `written_after` of them wrote their files,
  // the others found theirs unchanged and left them. Where it is false, as
  // always with one worker, nothing after `last_record` was done. A bad
  // record that stops the run, a failed read and the end number stop every
  // worker before any later file: nothing after them is written.
  bool out_of_order = false;
  float done_to = 0;
  std::int64_t written_after = 0;
  // The files of the passes done that more than one of them named; each
  // holds the line of the last of them, with any number of workers.
  SharedFiles shared;
};

// What a run shows. Every call comes on the caller's thread, in record
// order; a RaisedError thrown by one ends the run as a failure.
class RunReporter {
 public:
  virtual ~RunReporter() = default;
  // Record r is about to become the file of `file_number` (its asteroid
  // number, or r for an unnumbered one); comes before the file is written
  // and before a failure of the record's other fields is reported. Not for
  // the zero-filled record read past the end, which ends the run.
  virtual void Converting(float /*r*/, float /*file_number*/) {}
  // That file is written whole.
  virtual void Written(float /*r*/, float /*file_number*/) {}
  // That file held the line already and was left as it was (changed_only).
  virtual void Unchanged(float /*r*/, float /*file_number*/) {}
  // A bad record passed over under OnBadRecord::kSkip: what was wrong, and
  // its bytes as read.
  virtual void Rejected(float /*r*/, const BadRecord& /*record*/) {}
  // After every pass, with the counts so far. Cheap: a reporter that shows
  // progress redraws on its own clock, never once per call.
  virtual void Progress(const RunCounts& /*counts*/) {}
  // Asked once after each written file: true ends the run there.
  virtual bool StopRequested() { return false; }
  // Once, when nothing more will be written, with how the run ended.
  virtual void Ended(const RunOutcome& /*outcome*/) {}
};

// Converts records options.start, ... of `database` into `folder`, each file
// written as WriteElmFile writes it, stamped with the clock at its write.
// Stops at the first of: the end number, the end of the file (the read
// past the last slot, which delivers nothing), a stop the reporter asks
// for, a termination signal, a failure. A record of the file whose epoch
// reads as year 0 is a bad record (5). A failure is returned in the
// outcome (after Ended), not raised; one of a record's content gives its
// record number (and, for year 0, kEpochYearZero as its detail).
// With options.jobs > 1 the reporter's calls still come in record order on
// the caller's thread, each after its file is written; after a stop that
// leaves files out of order, Written comes for the later files too. Where
// two records name one file, the later one's line is what the file holds
// in the end, whatever the workers.
RunOutcome RunPipeline(ElmFolder& folder, Database& database, const PipelineOptions& options,
                       RunReporter& reporter);
