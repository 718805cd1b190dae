// The record reader of the one-worker pipeline: records read, parsed,
// computed and built on a thread of their own, into a ring of passes the
// writer takes in record order.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "conversion/database.h"
#include "conversion/record_pass.h"
#include "conversion/record_pipeline.h"
#include "textconv/number_format.h"

// While the caller writes the files of the passes before, strictly in
// record order. The reader only runs ahead: it never writes, prints or
// reads the clock, so whatever stops the run stops it with nothing written
// past that point. Up to kAhead passes wait in the ring; the thread starts
// with the reader and is stopped (and joined) with it, whatever it was
// waiting for.
class RecordReader {
 public:
  static constexpr std::size_t kAhead = 256;

  // Reads records options.start, ... of `database` as the pipeline takes
  // them: the same tests in the same order (record_pass.h).
  RecordReader(Database& database, const CountrySettings& country, const PipelineOptions& options);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // The next pass, waiting for it; the caller's own until it asks for the
  // one after. After a pass that is `last`, a read failure, the record past
  // the end or a bad record under kStop there is none: asking is a fault.
  Pass& Next();

 private:
  static constexpr std::chrono::milliseconds kReadyPatience{50};

  void Run();
  Pass* Slot();
  void Publish(bool final_pass);

  Database& database_;
  const CountrySettings& country_;
  const PipelineOptions& options_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a pass was published
  std::condition_variable space_;  // a place in the ring came free, or cancel
  std::array<Pass, kAhead> ring_;
  std::size_t head_ = 0;   // the oldest pass not yet done with
  std::size_t count_ = 0;  // published passes from head_ on
  bool holding_ = false;   // the caller holds ring_[head_]: from its first Next on
  bool cancelled_ = false;
  bool final_ = false;               // the pass that ends the run is published
  bool reader_waits_space_ = false;  // the ring is full
  bool writer_waits_ = false;        // the ring is empty
  std::thread thread_;               // last: starts once everything above is ready
};
