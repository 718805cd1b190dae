// The reader's thread and the ring it fills.
#include "conversion/record_reader.h"

#include <cassert>

#include "textconv/arithmetic.h"

RecordReader::RecordReader(Database& database, const CountrySettings& country,
                           const PipelineOptions& options)
    : database_(database), country_(country), options_(options), thread_([this] { Run(); }) {}

RecordReader::~RecordReader() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  space_.notify_one();
  thread_.join();
}

Pass& RecordReader::Next() {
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
      const bool batch =
          ready_.wait_for(lock, kReadyPatience, [this] { return count_ >= kAhead / 2 || final_; });
      if (batch || count_ > 0) break;
    }
    writer_waits_ = false;
  }
  assert(count_ > 0);  // the last pass is never asked past
  holding_ = true;
  return ring_[head_ % kAhead];
}

// The record loop's reading half: the same tests in the same order.
void RecordReader::Run() {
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
    if (ReadPassRecord(database_, *pass, buffer, read_empty, options_.most_records)) {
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

Pass* RecordReader::Slot() {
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
void RecordReader::Publish(bool final_pass) {
  std::lock_guard lock(mutex_);
  ++count_;
  final_ = final_ || final_pass;
  if (writer_waits_ && (final_pass || count_ >= kAhead / 2)) ready_.notify_one();
}
