// The update run as a sequence: prepare the cache folder, take its lock,
// download into the part (tries, redirects and their verdicts), install
// the checked part over the kept copy, then convert from it with
// RunConvert unless the folder holds it already.
#include "download/update.h"

#include <cerrno>
#include <cstring>

#include "conversion/command_report.h"
#include "conversion/convert_report.h"
#include "conversion/run_figures.h"
#include "download/cache_folder.h"
#include "download/converted_folder.h"
#include "download/download_summary.h"
#include "download/server_text.h"
#include "download/shown_url.h"
#include "download/transfer.h"
#include "download/update_lock.h"
#include "shell/files/folder_lock.h"
#include "shell/startup/process_host.h"
#include "textconv/error_code.h"
#include "textconv/text_ops.h"

namespace {

// Longer than the tick of the clock file systems stamp changes with.
constexpr int kFolderTickMilliseconds = 20;

class Update {
 public:
  Update(const UpdateOptions& options, UpdateSeams& seams)
      : options_(options), seams_(seams), convert_(seams.convert),
        shown_url_(ShownUrl(options.url)), kept_url_(UrlWithoutPassword(options.url)) {}

  int Go() {
    started_ = SteadySeconds(convert_.clock);
    deadline_ = started_ + options_.max_seconds;
    summary_.url = shown_url_;
    try {
      Prepare();
      UpdateLock lock;
      if (!TakeUpdateLock(lock, cache_->Of(kLockName), convert_, seams_.lock_wait_seconds)) {
        Signalled();
      }
      cache_->RemoveLeftovers();
      if (const std::optional<std::string> text = cache_->Read(kStateName)) {
        state_ = ParseState(*text);
      }
      Download();
      return Convert();
    } catch (const CommandStop& stop) {
      return Fail(stop);
    }
  }

 private:
  void Prepare() {
    const auto host_path = [this](const std::string& path) {
      return CommandLinePath(path, convert_.current_directory, convert_.drives);
    };
    output_ = host_path(*options_.convert.output);
    std::string cache;
    if (options_.cache) {
      cache = host_path(*options_.cache);
    } else if (seams_.default_cache) {
      cache = *seams_.default_cache;
    } else {
      throw CommandStop{"no cache folder: neither --cache nor the environment names one",
                        kExitUsage};
    }
    if (options_.ca_file) {
      // Read here, before anything is made: the TLS library would take a
      // missing file for a certificate it refused.
      ca_file_ = host_path(*options_.ca_file);
      FileHandle file = kNoFile;
      FileInfo info;
      const int opened = convert_.file_system.OpenToRead(ca_file_.c_str(), &file, &info);
      if (opened < 0) {
        throw CommandStop{ca_file_ + ": cannot read the --ca-file: " + std::strerror(-opened),
                          kExitNoInput};
      }
      convert_.file_system.Close(file);
    }
    cache_.emplace(convert_.file_system, cache);
    if (const int made = cache_->Make(); made < 0) {
      FileInfo info;
      if (convert_.file_system.Info(cache.c_str(), &info) == 0 &&
          info.kind != EntryKind::kDirectory) {
        throw CommandStop{cache + ": is not a folder, so it cannot be the cache folder",
                          kExitCannotCreate};
      }
      throw CommandStop{cache + ": cannot create the cache folder: " + std::strerror(-made),
                        kExitCannotCreate};
    }
  }

  [[noreturn]] void Signalled() {
    const int signal = convert_.stop_signal();
    throw CommandStop{
        shown_url_ + ": stopped by signal " + std::to_string(signal) + PartKeptText(),
        kExitSignalBase + signal};
  }

  [[noreturn]] void TimedOut() {
    throw CommandStop{shown_url_ + ": not done within --max-time (" +
                          SecondsText(options_.max_seconds) + ")" + PartKeptText(),
                      kExitTryLater};
  }
  std::string PartKeptText() {
    return cache_ && cache_->RegularSize(kPartName) > 0
               ? "; " + cache_->Of(kPartName) + " keeps what came for the next run"
               : "";
  }

  void Download() {
    progress_ = MakeProgressPrinter(options_.convert, convert_);
    Transfer transfer(TransferSetup{
        .http = seams_.http,
        .cache = *cache_,
        .state = state_,
        .kept_url = kept_url_,
        .user_agent = seams_.user_agent,
        .ca_file = ca_file_,
        .connect_timeout_seconds = options_.connect_timeout_seconds,
        .stall_seconds = options_.stall_seconds,
        .max_bytes = options_.max_bytes,
        // --max-time counts from the start of the run; the conversion after
        // the download is not bounded by it.
        .seconds_left = [this] { return deadline_ - SteadySeconds(convert_.clock); },
        .stop_signal = convert_.stop_signal,
        .check_part =
            [this] {
              Files files(convert_.file_system, convert_.drives);
              return CheckDownloadedDatabase(files, cache_->Of(kPartName));
            },
        .progress = [this] { return ProgressSink(); },
        .end_progress = [this] { ClearProgress(); },
    });
    const RetryPolicy& policy = options_.retry;
    for (int retry = 0;; ++retry) {
      const TryEnd end = transfer.Try(options_.url, shown_url_);
      summary_.bytes = transfer.Bytes();
      switch (end.kind) {
        case TryEnd::Kind::kNotModified:
          // The server vouched for the kept copy's date.
          last_modified_ = UsableValidator(state_.last_modified) ? state_.last_modified : "";
          result_ = DownloadResult::kNotModified;
          return;
        case TryEnd::Kind::kWhole:
          Install(end.head);
          result_ = end.resumed ? DownloadResult::kResumed : DownloadResult::kDownloaded;
          return;
        case TryEnd::Kind::kSignalled:
          Signalled();
        case TryEnd::Kind::kOutOfTime:
          TimedOut();
        case TryEnd::Kind::kStop:
          throw CommandStop{end.message, end.status};
        case TryEnd::Kind::kRetry:
          break;
      }
      if (retry >= policy.retries) throw CommandStop{end.message, end.status};
      const double wait = RetryWait(policy, retry, end.retry_after);
      if (SteadySeconds(convert_.clock) + wait >= deadline_) {
        // A try that could only begin at the limit would end at once.
        throw CommandStop{end.message + "; no time left for another try within --max-time (" +
                              SecondsText(options_.max_seconds) + ")",
                          kExitTryLater};
      }
      if (!options_.convert.quiet) {
        std::string line = end.message + "; trying again in " + ClockFromSeconds(wait);
        if (end.retry_after) {
          line += wait < *end.retry_after ? ", the longest wait (the server asked for " +
                                                ClockFromSeconds(*end.retry_after) + ")"
                                          : ", as the server asked";
        }
        Say(line);
      }
      if (!convert_.pause(wait)) Signalled();
    }
  }

  // The checked part renamed over the kept copy, and the state of the new
  // copy: what `head` said of it; no folder converted from it yet.
  void Install(const HttpHead& head) {
    const std::int64_t size = cache_->RegularSize(kPartName);
    if (const int renamed = convert_.file_system.Rename(cache_->Of(kPartName).c_str(),
                                                        cache_->Of(kKeptName).c_str());
        renamed < 0) {
      throw CommandStop{cache_->Of(kKeptName) + ": " + ErrnoWords(-renamed), kExitIoError};
    }
    state_.url = kept_url_;
    state_.etag = UsableValidator(head.etag) ? head.etag : "";
    state_.last_modified = UsableValidator(head.last_modified) ? head.last_modified : "";
    last_modified_ = state_.last_modified;
    state_.length = size;
    state_.converted.clear();
    state_.part_url.clear();
    state_.part_etag.clear();
    state_.part_last_modified.clear();
    if (const int written = cache_->WriteWhole(kStateName, StateText(state_)); written < 0) {
      throw CommandStop{cache_->Of(kStateName) + ": " + ErrnoWords(-written), kExitIoError};
    }
  }

  // The progress of one answer's body, drawn from its first byte.
  PartHooks::Progress ProgressSink() {
    if (!progress_) return {};
    const double begun = SteadySeconds(convert_.clock);
    return [this, begun](std::int64_t offset, std::int64_t done,
                         std::optional<std::int64_t> total) {
      const double now = SteadySeconds(convert_.clock);
      // This run's bytes, not those a resumed part held already.
      progress_->Update(now, [&] {
        return TransferProgressLine(done, total, done - offset, now - begun);
      });
    };
  }
  void ClearProgress() {
    if (progress_) progress_->Clear();
  }

  DownloadSummary Summary() {
    summary_.seconds = SteadySeconds(convert_.clock) - started_;
    summary_.last_modified = last_modified_;
    if (result_) summary_.result = DownloadResultText(*result_);
    return summary_;
  }

  int Convert() {
    const FileShape shape = ShapeOf(options_.convert, convert_.country);
    const std::optional<FolderStamp> before = FolderStampAt(convert_.file_system, output_);
    std::string why;
    if (*result_ == DownloadResult::kNotModified) {
      const ConversionCheck check = CheckConversion(state_.converted, before, shape);
      if (check.why == Staleness::kHolds && !options_.force) return NotNeeded();
      why = options_.force ? "--force" : StalenessText(check, shape, output_);
    }
    if (!options_.convert.quiet) {
      std::string line = shown_url_ + ": ";
      if (*result_ == DownloadResult::kNotModified) {
        line += "not modified; converting the kept copy: " + why;
      } else {
        line += std::string(DownloadResultText(*result_)) + " " +
                MegabytesText(static_cast<double>(summary_.bytes)) + " in " +
                ClockFromSeconds(SteadySeconds(convert_.clock) - started_);
      }
      Say(line);
    }
    summary_.conversion = "ran";
    ConvertOptions convert = options_.convert;
    convert.database = cache_->Of(kKeptName);
    convert.output = output_;
    const DownloadSummary download = Summary();
    // Held from the conversion until the state says what it did: another
    // run that wrote the folder in between would be recorded as this one.
    FolderLock folder_lock;
    const ConvertSummary summary = RunConvert(convert, convert_, &folder_lock);
    if (summary.status == kExitDone || summary.status == kExitRejected) {
      RecordConversion(before, shape);
    }
    return Told(summary, download);
  }

  // The exit status once --json's summary of the conversion and the
  // download is written, when it is asked for.
  int Told(const ConvertSummary& summary, const DownloadSummary& download) {
    if (!options_.convert.json) return summary.status;
    return WriteJsonSummary(convert_, UpdateSummaryJson(summary, download), summary.status);
  }

  // The folder holds this copy as this run would write it: nothing to do.
  int NotNeeded() {
    summary_.conversion = "not needed";
    const DownloadSummary download = Summary();
    ConvertSummary summary;
    summary.elapsed_seconds = download.seconds;
    if (!options_.convert.quiet) {
      Say(shown_url_ + ": not modified" +
          (last_modified_.empty() ? "" : " since " + last_modified_) + "; " +
          output_ + " holds it already, unchanged since it was converted (--force converts again)");
    }
    return Told(summary, download);
  }

  // A completed conversion into the folder, as it stands now that the run
  // has ended. A folder put in the place of the one converted meanwhile is
  // not recorded.
  void RecordConversion(const std::optional<FolderStamp>& before, const FileShape& shape) {
    const std::optional<FolderStamp> after = FolderStampAt(convert_.file_system, output_);
    if (!after || (before && !SameIdentity(before->identity, after->identity))) return;
    // A file system stamps a change with a clock that moves in ticks (a few
    // milliseconds on Linux before 6.13, which gives a changed folder a
    // finer time once its time was read; 15.6 ms on Windows): a change in
    // the tick of the run's last one would carry the very time recorded.
    // So the time is recorded once a tick has passed with the folder
    // unchanged, and a folder changed meanwhile is not recorded at all.
    // (FAT's two seconds are not waited for.)
    convert_.clock.Sleep(kFolderTickMilliseconds);
    if (FolderStampAt(convert_.file_system, output_) != after) return;
    const ConvertedFolder done{*after, shape, output_};
    state_.converted = WithConversion(state_.converted, done, [this](const ConvertedFolder& record) {
      const std::optional<FolderStamp> there = FolderStampAt(convert_.file_system, record.path);
      return there && SameIdentity(there->identity, record.folder.identity);
    });
    if (const int written = cache_->WriteWhole(kStateName, StateText(state_)); written < 0) {
      Say(cache_->Of(kStateName) + ": " + ErrnoWords(-written) +
          "; the next update converts again");
    }
  }

  void Say(const std::string& message) { SayLine(convert_, message); }

  int Fail(const CommandStop& stop) {
    Say(stop.message);
    const DownloadSummary download = Summary();
    ConvertSummary summary;
    summary.error = EscapedControlBytes(stop.message);
    summary.status = stop.status;
    summary.elapsed_seconds = download.seconds;
    if (stop.status > kExitSignalBase) summary.signal = stop.status - kExitSignalBase;
    return Told(summary, download);
  }

  const UpdateOptions& options_;
  UpdateSeams& seams_;
  ConvertSeams& convert_;
  // The URL in every message and in --json, and in the state file: never
  // with its password.
  const std::string shown_url_, kept_url_;
  std::optional<CacheFolder> cache_;
  std::string ca_file_;  // resolved; empty for the system's store
  double deadline_ = 0;  // SteadySeconds at which --max-time passes
  std::string output_;
  UpdateState state_;
  std::optional<DownloadResult> result_;
  // What this run's server said of the copy's date, for --json: never the
  // date of a copy another address gave.
  std::string last_modified_;
  DownloadSummary summary_;
  std::optional<ProgressPrinter> progress_;
  double started_ = 0;
};

}  // namespace

int RunUpdate(const UpdateOptions& options, UpdateSeams& seams) {
  Update update(options, seams);
  return update.Go();
}
