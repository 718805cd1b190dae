// The record pipeline: a reader thread that runs ahead through a ring of
// passes, and the writing loop that takes them in order on the caller's
// thread.
#include "conversion/record_pipeline.h"

#include <array>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "conversion/elements.h"
#include "conversion/elm_folder.h"
#include "conversion/elm_line.h"
#include "conversion/parallel_pipeline.h"
#include "conversion/record_pass.h"
#include "shell/program_end.h"
#include "shell/signals.h"
#include "textconv/arithmetic.h"
#include "textconv/date_time.h"
#include "textconv/number_parse.h"

namespace {

// Records read, parsed, computed and built on a thread of their own while
// the caller writes the files of the ones before, strictly in record
// order. The reader only runs ahead: it never writes, prints or reads the
// clock, so whatever stops the run stops it with nothing written past that
// point. Up to kAhead passes wait in a ring.
class RecordReader {
 public:
  RecordReader(Database& database, const CountrySettings& country,
               const PipelineOptions& options)
      : database_(database), country_(country), options_(options),
        thread_([this] { Run(); }) {}
  ~RecordReader() {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    space_.notify_one();
    thread_.join();
  }
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The next pass, waiting for it; the writer's own until it asks for the
  // one after. After a pass that is `last`, a read failure, the record past
  // the end or a bad record under kStop there is none.
  Pass& Next() {
    std::unique_lock lock(mutex_);
    if (holding_) {  // the previous pass is done with: its place is free
      ++head_;
      --count_;
      // Woken only once half the ring is free: one wake-up per 128 passes,
      // not one per pass.
      if (reader_waits_space_ && count_ <= kAhead / 2) space_.notify_one();
    }
    // The reader wakes the writer for a batch or for the last pass; a
    // reader held up by a slow source (a pipe, a network) leaves the passes
    // it has ready waiting no longer than a moment.
    if (count_ == 0) {
      writer_waits_ = true;
      for (;;) {
        const bool batch = ready_.wait_for(
            lock, kReadyPatience, [this] { return count_ >= kAhead / 2 || final_; });
        if (batch || count_ > 0) break;
      }
      writer_waits_ = false;
    }
    assert(count_ > 0);  // the last pass is never asked past
    holding_ = true;
    return ring_[head_ % kAhead];
  }

 private:
  static constexpr std::size_t kAhead = 256;
  static constexpr std::chrono::milliseconds kReadyPatience{50};

  // The record loop's reading half: the same tests in the same order.
  void Run() {
    float r = options_.start;
    RecordBuffer buffer;
    while (!database_.AtDatabaseEnd()) {
      Pass* pass = Slot();
      if (pass == nullptr) return;  // the run is over
      pass->r = r;
      pass->other = nullptr;
      pass->last = false;
      pass->at_end_number = false;
      bool read_empty = false;
      if (ReadPassRecord(database_, *pass, buffer, read_empty)) {
        ConvertPassRecord(*pass, buffer, read_empty, country_, options_, BuildsLines(options_));
      }
      bool more = PassLetsRunGoOn(*pass, options_.on_bad_record);
      if (more) {
        pass->at_end_number = Extended{r} > Extended{options_.end} - 1;
        pass->last = pass->at_end_number || database_.AtDatabaseEnd();
        more = !pass->last;
      }
      Publish(!more);
      if (!more) return;
      r = StoreSingle(Extended{r} + 1);
    }
  }

  Pass* Slot() {
    std::unique_lock lock(mutex_);
    while (count_ == kAhead && !cancelled_) {
      reader_waits_space_ = true;
      space_.wait(lock);
      reader_waits_space_ = false;
    }
    if (cancelled_) return nullptr;
    return &ring_[(head_ + count_) % kAhead];
  }

  // The writer is woken once half the ring is ready, or for the pass that
  // ends the run: when it is the faster side (a dry run, files rewritten
  // in cache), one wake-up per 128 passes instead of one per pass, which
  // would cost more than the records.
  void Publish(bool final_pass) {
    std::lock_guard lock(mutex_);
    ++count_;
    final_ = final_ || final_pass;
    if (writer_waits_ && (final_pass || count_ >= kAhead / 2)) ready_.notify_one();
  }

  Database& database_;
  const CountrySettings& country_;
  const PipelineOptions& options_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a pass was published
  std::condition_variable space_;  // a place in the ring came free, or cancel
  std::array<Pass, kAhead> ring_;
  std::size_t head_ = 0;   // the oldest pass not yet done with
  std::size_t count_ = 0;  // published passes from head_ on
  bool holding_ = false;   // the writer holds ring_[head_]: from its first Next on
  bool cancelled_ = false;
  bool final_ = false;  // the pass that ends the run is published
  bool reader_waits_space_ = false;  // the ring is full
  bool writer_waits_ = false;        // the ring is empty
  std::thread thread_;  // last: starts once everything above is ready
};

// The writing half: one pass at a time, in record order. Returns with
// `outcome` complete but for a failure raised here, which the caller
// records.
void WritePasses(ElmFolder& folder, RecordReader& reader, const PipelineOptions& options,
                 RunReporter& reporter, RunOutcome& outcome) {
  RunCounts& counts = outcome.counts;
  for (;;) {
    Pass& pass = reader.Next();
    if (pass.other) std::rethrow_exception(pass.other);
    if (pass.outcome != Pass::Outcome::kPastEnd) outcome.last_record = pass.r;
    switch (pass.outcome) {
      case Pass::Outcome::kPastEnd:
        outcome.end = RunEnd::kEndOfFile;
        return;
      case Pass::Outcome::kReadFailed:
        outcome.end = RunEnd::kFailure;
        outcome.failure = pass.failure;
        outcome.failed_at = FailedAt::kRead;
        return;
      case Pass::Outcome::kBadRecord:
      case Pass::Outcome::kNumberFailed:
        if (pass.outcome == Pass::Outcome::kBadRecord) {
          reporter.Converting(pass.r, pass.file_number);
        }
        ++counts.records;
        if (options.on_bad_record == OnBadRecord::kStop) {
          outcome.end = RunEnd::kFailure;
          outcome.failure = pass.failure;
          outcome.failed_at = FailedAt::kRecord;
          outcome.bad_record = BadRecordOf(pass);
          return;
        }
        ++counts.rejected;
        reporter.Rejected(pass.r, BadRecordOf(pass));
        break;
      case Pass::Outcome::kNotSelected:
        ++counts.records;
        ++counts.not_selected;
        break;
      case Pass::Outcome::kWrite:
        reporter.Converting(pass.r, pass.file_number);
        ++counts.records;
        if (options.changed_only && ElmFileUnchanged(folder, pass.line, pass.file_number)) {
          ++counts.unchanged;
          reporter.Unchanged(pass.r, pass.file_number);
          break;
        }
        if (options.write_files) {
          StampElmLine(pass.line, CurrentDateTime(folder.clock), folder.country);
          WriteElmFile(folder, pass.line, pass.file_number);
        }
        ++counts.written;
        reporter.Written(pass.r, pass.file_number);
        break;
    }
    reporter.Progress(counts);
    // Between two files, never inside one.
    if (const int signal_number = PendingTerminationSignal(); signal_number != 0) {
      outcome.end = RunEnd::kSignal;
      outcome.signal = signal_number;
      return;
    }
    if (pass.outcome == Pass::Outcome::kWrite && reporter.StopRequested()) {
      outcome.end = RunEnd::kStopRequested;
      return;
    }
    if (pass.last) {
      outcome.end = pass.at_end_number ? RunEnd::kEndNumber : RunEnd::kEndOfFile;
      return;
    }
  }
}

}  // namespace

RunOutcome RunPipeline(ElmFolder& folder, Database& database, const PipelineOptions& options,
                       RunReporter& reporter) {
  RunOutcome outcome;
  {
    try {
      if (options.jobs > 1) {
        RunParallelPasses(folder, database, options, reporter, outcome);
      } else {
        RecordReader reader(database, folder.country, options);
        WritePasses(folder, reader, options, reporter, outcome);
      }
    } catch (RaisedError& failure) {
      outcome.end = RunEnd::kFailure;
      outcome.failure = std::move(failure);
      outcome.failed_at = FailedAt::kWrite;
    } catch (const ProgramEnd& end) {
      // A read that a termination signal cut short (a pipe that sends
      // nothing) ends the run as the signal does between two files: what
      // was written is counted and the reporter is told.
      const int signal_number = PendingTerminationSignal();
      if (signal_number == 0 || end.status != 128 + signal_number) throw;
      outcome.end = RunEnd::kSignal;
      outcome.signal = signal_number;
    }
  }  // the reader has stopped before anything else is shown
  reporter.Ended(outcome);
  return outcome;
}
