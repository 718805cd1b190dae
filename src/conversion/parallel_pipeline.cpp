// Several workers over one reader: batches of records in a ring, read in
// order by the reader, computed and written by whichever worker takes them,
// handed to the reporter in order by the caller's thread. A record whose
// file an earlier record named is written by the caller's thread, in
// record order, after the earlier one: two workers never race for a file.
#include "conversion/parallel_pipeline.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "conversion/elm_folder.h"
#include "conversion/elm_line.h"
#include "conversion/record_pass.h"
#include "shell/base/signals.h"
#include "shell/files/files.h"
#include "textconv/arithmetic.h"
#include "textconv/date_time.h"

namespace {

// Records per batch: enough that taking a batch costs nothing beside its
// files, few enough that a stop leaves little work thrown away.
constexpr std::size_t kBatchSize = 128;

// The workers' one clock: one reading per file written, under a lock, so
// that a clock that is not made for threads (a test's) is read by one at a
// time.
class SharedClock final : public Clock {
 public:
  explicit SharedClock(Clock& clock) : clock_(clock) {}
  CivilTime Now() override {
    std::lock_guard lock(mutex_);
    return clock_.Now();
  }
  void Sleep(int milliseconds) override {
    std::lock_guard lock(mutex_);
    clock_.Sleep(milliseconds);
  }
  std::int64_t Microseconds() override {
    std::lock_guard lock(mutex_);
    return clock_.Microseconds();
  }

 private:
  Clock& clock_;
  std::mutex mutex_;
};

// What became of a record's file.
enum class Done : std::uint8_t {
  kNotReached,  // no worker got to it (a stop came first)
  kReached,     // nothing to write: passed over, rejected
  kWritten,     // written whole (a line built, in a dry run)
  kUnchanged,   // left as it was
  kFailed,      // its write failed: `write_failure` says how
};

struct Item {
  Pass pass;
  RecordBuffer raw;
  bool read = false;  // the read succeeded: the rest of the pass is to do
  bool read_empty = false;
  // An earlier record named its file: the caller's thread writes it.
  bool deferred = false;
  Done done = Done::kNotReached;
  RaisedError write_failure{ErrorCode::kNone, {}};
};

struct Batch {
  std::array<Item, kBatchSize> items;
  std::size_t count = 0;
  // Items before it may be written; the one at it (or the one before, a
  // last pass) ends the run.
  std::size_t stop = kBatchSize;
  bool ends_run = false;  // no batch after it may write anything
  bool computed = false;
  bool finished = false;  // its worker is done with it
};

// A worker's own files and folder: Files keeps slots and listings for one
// thread.
struct Worker {
  Worker(const ElmFolder& run, SharedClock& clock)
      : files(run.files.System(), run.files.Drives()),
        folder{.files = files,
               .clock = clock,
               .country = run.country,
               .ElmDir = run.ElmDir,
               .ElmHostDir = run.ElmHostDir} {}
  Files files;
  ElmFolder folder;
  StampCache stamps;  // the worker's own: each reads the clock for its files
  std::thread thread;
};

class ParallelRun {
 public:
  ParallelRun(ElmFolder& folder, Database& database, const PipelineOptions& options,
              RunReporter& reporter, RunOutcome& outcome)
      : database_(database),
        options_(options),
        reporter_(reporter),
        outcome_(outcome),
        country_(folder.country),
        clock_(folder.clock),
        ring_(static_cast<std::size_t>(options.jobs) * 2 + 2),
        caller_(folder, clock_),
        claims_(folder.country) {
    for (int i = 0; i < options.jobs; ++i) {
      workers_.push_back(std::make_unique<Worker>(folder, clock_));
    }
    reader_ = std::thread([this] { Read(); });
    for (auto& worker : workers_) {
      Worker* w = worker.get();
      w->thread = std::thread([this, w] { Work(*w); });
    }
  }
  ~ParallelRun() { Join(); }
  ParallelRun(const ParallelRun&) = delete;
  ParallelRun& operator=(const ParallelRun&) = delete;

  // The caller's half: every pass in record order. Once a signal or a stop
  // request is seen here, the workers are stopped, and the passes they had
  // done in order still count as done in order.
  void Report() {
    done_to_ = StoreSingle(Extended{options_.start} - 1);
    for (std::uint64_t index = 0;; ++index) {
      Batch* batch = Finished(index);
      if (batch == nullptr) {
        if (halted_ || Halting()) {
          Finish(index, 0);
        } else {
          // The reader found the end before any pass of this batch.
          outcome_.end = RunEnd::kEndOfFile;
        }
        return;
      }
      for (std::size_t k = 0; k < batch->count; ++k) {
        Item& item = batch->items[k];
        // Every earlier record is done: its file is written, this one's
        // line goes over it. Not after a stop, as a worker would not.
        if (item.deferred && k < batch->stop && item.done == Done::kNotReached && !Halting() &&
            !halted_.load()) {
          WriteItem(item, caller_);
        }
        const bool undone = item.done == Done::kNotReached || item.done == Done::kFailed;
        if ((k < batch->stop && undone) || (Halting() && (k >= batch->stop || undone))) {
          Finish(index, k);
          return;
        }
        if (!ReportPass(item)) return;
        if (item.pass.last) {
          if (Halting()) {
            Finish(index, k + 1);
          } else {
            outcome_.end = item.pass.at_end_number ? RunEnd::kEndNumber : RunEnd::kEndOfFile;
          }
          return;
        }
        if (!Halting()) {
          if (const int signal_number = PendingTerminationSignal(); signal_number != 0) {
            signal_seen_ = signal_number;
          } else if (item.pass.outcome == Pass::Outcome::kWrite && reporter_.StopRequested()) {
            stop_seen_ = true;
          }
          if (Halting()) Join();
        }
      }
      {
        std::lock_guard lock(mutex_);
        freed_ = index + 1;
      }
      space_.notify_one();
    }
  }

  // The files more than one record named, once every thread has stopped.
  SharedFiles Shared() {
    Join();
    return shared_.Result(claims_);
  }

 private:
  // ---- the reader ----

  void Read() {
    float r = options_.start;
    for (std::uint64_t index = 0;; ++index) {
      Batch* batch = FreeBatch(index);
      if (batch == nullptr) return;
      bool more = true;
      while (more && batch->count < kBatchSize) {
        if (database_.AtDatabaseEnd()) {
          more = false;
          break;
        }
        Item& item = batch->items[batch->count++];
        item.done = Done::kNotReached;
        item.deferred = false;
        item.pass.r = r;
        item.pass.last = false;
        item.pass.at_end_number = false;
        item.read =
            ReadPassRecord(database_, item.pass, item.raw, item.read_empty, options_.most_records);
        if (!item.read) {
          more = false;
          break;
        }
        item.pass.at_end_number = Extended{r} > Extended{options_.end} - 1;
        item.pass.last = item.pass.at_end_number || database_.AtDatabaseEnd();
        if (item.pass.last) {
          more = false;
          break;
        }
        r = StoreSingle(Extended{r} + 1);
      }
      Publish(!more || batch->count == 0);
      if (!more) return;
    }
  }

  Batch* FreeBatch(std::uint64_t index) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return index < freed_ + ring_.size() || stopping_; });
    if (stopping_) return nullptr;
    Batch& batch = ring_[index % ring_.size()];
    batch.count = 0;
    batch.stop = kBatchSize;
    batch.ends_run = false;
    batch.computed = false;
    batch.finished = false;
    return &batch;
  }

  void Publish(bool final_batch) {
    {
      std::lock_guard lock(mutex_);
      ++published_;
      reader_done_ = final_batch;
    }
    work_.notify_all();
  }

  // ---- the workers ----

  void Work(Worker& worker) {
    for (;;) {
      std::uint64_t index = 0;
      Batch* batch = nullptr;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] {
          return next_take_ < published_ || reader_done_ || halted_ || stopping_;
        });
        if (halted_ || stopping_ || next_take_ == published_) return;
        index = next_take_++;
        batch = &ring_[index % ring_.size()];
      }
      Compute(*batch);
      bool blocked = false;
      {
        std::unique_lock lock(mutex_);
        batch->computed = true;
        while (computed_through_ < next_take_ && ring_[computed_through_ % ring_.size()].computed) {
          Batch& done = ring_[computed_through_ % ring_.size()];
          if (done.ends_run && first_end_ > computed_through_) first_end_ = computed_through_;
          ClaimNames(done);
          ++computed_through_;
        }
        computed_.notify_all();
        // Written only once every batch before is known to let the run go
        // on that far: nothing is written past a bad record that stops it.
        computed_.wait(lock, [&] { return computed_through_ > index || stopping_; });
        blocked = stopping_ || first_end_ < index;
      }
      if (!blocked) Write(*batch, worker);
      {
        std::lock_guard lock(mutex_);
        batch->finished = true;
      }
      finished_.notify_all();
    }
  }

  void Compute(Batch& batch) {
    const bool build = BuildsLines(options_);
    batch.stop = batch.count;
    for (std::size_t k = 0; k < batch.count; ++k) {
      Item& item = batch.items[k];
      if (item.read) ConvertPassRecord(item.pass, item.raw, item.read_empty, country_, options_, build);
      if (!PassLetsRunGoOn(item.pass, options_.on_bad_record)) {
        batch.stop = k;
        batch.ends_run = true;
        return;
      }
      if (item.pass.last) {
        batch.stop = k + 1;
        batch.ends_run = true;
        return;
      }
    }
    // The reader's last batch: nothing follows it.
    if (batch.count < kBatchSize) batch.ends_run = true;
  }

  // In record order, batch by batch, before any worker writes a file of
  // the batch: the records whose file an earlier record named are left to
  // the caller's thread. Under the lock.
  void ClaimNames(Batch& batch) {
    for (std::size_t k = 0; k < batch.stop; ++k) {
      Item& item = batch.items[k];
      if (item.pass.outcome != Pass::Outcome::kWrite) continue;
      item.deferred = !claims_.Claim(claims_.KeyOf(item.pass.file_number), item.pass.r);
    }
  }

  // Between two files, never inside one: a stop anywhere ends every
  // worker before its next file.
  void Write(Batch& batch, Worker& worker) {
    for (std::size_t k = 0; k < batch.stop; ++k) {
      Item& item = batch.items[k];
      if (halted_.load(std::memory_order_relaxed)) return;
      if (PendingTerminationSignal() != 0) {
        Halt();
        return;
      }
      if (item.pass.outcome != Pass::Outcome::kWrite) {
        item.done = Done::kReached;
        continue;
      }
      if (item.deferred) continue;
      if (!WriteItem(item, worker)) return;
    }
  }

  // False when the write failed: every worker is stopped then.
  bool WriteItem(Item& item, Worker& worker) {
    try {
      item.done = WritePassFile(worker.folder, worker.stamps, item.pass, options_) ==
                          FileDone::kUnchanged
                      ? Done::kUnchanged
                      : Done::kWritten;
      return true;
    } catch (RaisedError& failure) {
      item.write_failure = std::move(failure);
    } catch (...) {
      item.pass.other = std::current_exception();
    }
    item.done = Done::kFailed;
    Halt();
    return false;
  }

  void Halt() {
    {
      std::lock_guard lock(mutex_);
      halted_ = true;
    }
    work_.notify_all();
    finished_.notify_all();
  }

  // ---- the caller's half ----

  // Batch `index` once its worker is done with it; none when the reader
  // ended before it or a stop left it to no worker.
  Batch* Finished(std::uint64_t index) {
    std::unique_lock lock(mutex_);
    Batch& batch = ring_[index % ring_.size()];
    finished_.wait(lock, [&] {
      return (index < published_ && batch.finished) || (index >= published_ && reader_done_) ||
             (halted_ && index >= next_take_);
    });
    return index < published_ && batch.finished ? &batch : nullptr;
  }

  bool Halting() const { return signal_seen_ != 0 || stop_seen_; }

  // One pass as the one writing loop takes it; false when the run ends
  // with it (not counting the end number or the file's end, which the
  // caller takes).
  bool ReportPass(Item& item) {
    const Pass& pass = item.pass;
    if (pass.other) std::rethrow_exception(pass.other);
    if (!TakePass(pass, options_.on_bad_record, reporter_, outcome_)) return false;
    if (pass.outcome == Pass::Outcome::kWrite) TellDone(item);
    done_to_ = pass.r;
    reporter_.Progress(outcome_.counts);
    return true;
  }

  void TellDone(const Item& item) {
    CountPassFile(item.done == Done::kUnchanged ? FileDone::kUnchanged : FileDone::kWritten,
                  item.pass, outcome_.counts, reporter_);
    if (item.deferred) {
      shared_.Add(claims_.KeyOf(item.pass.file_number), item.pass.file_number, item.pass.r);
    }
  }

  // The end of a run that a stop cut short: the passes before batch
  // `index`, item `k`, are done in order; of the later ones, the files the
  // workers wrote are counted and told, and the first write that failed
  // (in record order) is the run's failure.
  void Finish(std::uint64_t index, std::size_t k) {
    Join();
    outcome_.done_to = done_to_;
    const Item* failed = nullptr;
    bool later_done = false;
    for (std::uint64_t i = index; i < next_take_ && i < published_; ++i) {
      Batch& batch = ring_[i % ring_.size()];
      for (std::size_t j = i == index ? k : 0; j < batch.stop && j < batch.count; ++j) {
        const Item& item = batch.items[j];
        if (item.done == Done::kFailed && failed == nullptr) failed = &item;
        if (item.done != Done::kWritten && item.done != Done::kUnchanged) continue;
        ++outcome_.counts.records;
        // A file left as it was is not written after anything.
        if (item.done == Done::kWritten) ++outcome_.written_after;
        later_done = true;
        TellDone(item);
      }
    }
    // Nothing done after the last pass done in order: the run stopped in
    // order.
    outcome_.out_of_order = later_done;
    if (failed != nullptr) {
      if (failed->pass.other) std::rethrow_exception(failed->pass.other);
      outcome_.last_record = failed->pass.r;
      reporter_.Converting(failed->pass.r, failed->pass.file_number);
      outcome_.end = RunEnd::kFailure;
      outcome_.failure = failed->write_failure;
      outcome_.failed_at = FailedAt::kWrite;
    } else if (stop_seen_) {
      outcome_.end = RunEnd::kStopRequested;
    } else {
      // A worker or this thread saw it.
      outcome_.end = RunEnd::kSignal;
      outcome_.signal = signal_seen_ != 0 ? signal_seen_ : PendingTerminationSignal();
    }
  }

  // Every thread stopped; none writes another file.
  void Join() {
    {
      std::lock_guard lock(mutex_);
      halted_ = true;
      stopping_ = true;
    }
    space_.notify_all();
    work_.notify_all();
    computed_.notify_all();
    finished_.notify_all();
    if (reader_.joinable()) reader_.join();
    for (auto& worker : workers_) {
      if (worker->thread.joinable()) worker->thread.join();
    }
  }

  Database& database_;
  const PipelineOptions& options_;
  RunReporter& reporter_;
  RunOutcome& outcome_;
  const CountrySettings& country_;
  SharedClock clock_;
  std::vector<Batch> ring_;
  std::vector<std::unique_ptr<Worker>> workers_;
  Worker caller_;  // the files of this thread: records whose file was named before
  std::thread reader_;

  std::mutex mutex_;
  std::condition_variable space_;     // the caller freed a batch
  std::condition_variable work_;      // a batch was published, or a stop
  std::condition_variable computed_;  // a batch was computed
  std::condition_variable finished_;  // a worker is done with a batch
  std::uint64_t published_ = 0;       // batches the reader filled
  bool reader_done_ = false;          // it fills no more
  std::uint64_t next_take_ = 0;       // the next batch a worker takes
  std::uint64_t computed_through_ = 0;  // batches before it are all computed
  std::uint64_t first_end_ = UINT64_MAX;  // the first computed batch that ends the run
  std::uint64_t freed_ = 0;           // batches the caller is done with
  std::atomic<bool> halted_{false};   // no worker writes another file
  bool stopping_ = false;             // every thread ends
  float done_to_ = 0;  // r of the last pass done in record order
  FileClaims claims_;  // under mutex_ while the workers run
  SharedFileLog shared_;  // this thread's
  int signal_seen_ = 0;     // by this thread, between two passes
  bool stop_seen_ = false;  // the reporter asked for it
};

}  // namespace

void RunParallelPasses(ElmFolder& folder, Database& database, const PipelineOptions& options,
                       RunReporter& reporter, RunOutcome& outcome) {
  ParallelRun run(folder, database, options, reporter, outcome);
  run.Report();
  outcome.shared = run.Shared();
}
