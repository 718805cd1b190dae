// One try of the download, as curl's tool makes one transfer: requests to
// the URL and to where its redirects lead, each answer's body into the
// part (part_file.h), each answer judged by JudgeTry (transfer_verdict.h),
// the part begun again from byte 0 at most once and checked whole once it
// holds the file. The waits and retries between tries, and what becomes of
// the checked part, are the update's (update.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "download/cache_folder.h"
#include "download/http_client.h"
#include "download/part_file.h"
#include "download/update_state.h"

// What every request of a run carries, and what the cache folder and its
// state are.
struct TransferSetup {
  HttpClient& http;
  CacheFolder& cache;
  // The kept copy's validators are sent while it matches its state; what
  // the part holds is said here before its first byte.
  UpdateState& state;
  std::string kept_url;  // --url as the state keeps it, without its password
  std::string user_agent;
  std::string ca_file;   // empty: the system's store
  double connect_timeout_seconds = 30;
  double stall_seconds = 60;
  std::int64_t max_bytes = 0;
  // Seconds left of --max-time; at 0 or below, the try ends (kOutOfTime).
  std::function<double()> seconds_left;
  // A termination signal that asks the run to stop, 0 for none
  // (ConvertSeams::stop_signal): the try ends (kSignalled).
  std::function<int()> stop_signal;
  // Reads the whole file in the part: what is wrong with it, else nothing
  // (CheckDownloadedDatabase).
  std::function<std::optional<std::string>()> check_part;
  // The progress of each answer's body, made anew for each request (empty
  // when none is shown), and wiped once the answer ended.
  std::function<PartHooks::Progress()> progress;
  std::function<void()> end_progress;
};

// How a try ended.
struct TryEnd {
  enum class Kind : std::uint8_t {
    kNotModified,  // the server vouched for the kept copy
    kWhole,        // the part holds the file, checked whole
    kRetry,        // it may pass: `message`, after `retry_after` when the server said
    kStop,         // `message` and `status`: refused (69), the part unwritable
                   // (74), a folder in its place (73)
    kOutOfTime,    // --max-time passed
    kSignalled,    // a termination signal came
  } kind = Kind::kStop;
  std::string message;  // after "vantrel: "
  int status = 0;
  HttpHead head;         // kWhole: what the answer said of the file
  bool resumed = false;  // kWhole: some of it came in an earlier answer
  std::optional<double> retry_after;
};

class Transfer {
 public:
  explicit Transfer(TransferSetup setup) : setup_(std::move(setup)) {}

  // One try from `url`; `shown_url` names the run in its own messages.
  TryEnd Try(const std::string& url, const std::string& shown_url);

  // The bytes of the file in the part that this run received; a 200 counts
  // from 0 again.
  std::uint64_t Bytes() const { return bytes_; }

 private:
  struct Asked;
  Asked Ask(const std::string& url, bool restarted);
  std::optional<WriteFault> KeepPartFacts(const HttpHead& head);

  TransferSetup setup_;
  std::uint64_t bytes_ = 0;
};
