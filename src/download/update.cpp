// The update run: the cache folder and its lock, the conditional and
// resumed transfer into astorb.dat.gz.part, the check, the rename over the
// kept copy, and then RunConvert from it.
#include "download/update.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "conversion/convert_report.h"
#include "conversion/database.h"
#include "conversion/run_figures.h"
#include "download/converted_folder.h"
#include "download/range_answer.h"
#include "download/server_text.h"
#include "download/shown_url.h"
#include "download/update_lock.h"
#include "download/url_check.h"
#include "shell/base/signals.h"
#include "shell/files/errno_map.h"
#include "shell/files/folder_lock.h"
#include "shell/files/temporary_files.h"
#include "shell/startup/process_host.h"
#include "textconv/error_code.h"
#include "textconv/text_ops.h"

namespace {

constexpr const char* kKeptName = "astorb.dat.gz";
constexpr const char* kPartName = "astorb.dat.gz.part";
constexpr const char* kStateName = "astorb.state";
constexpr const char* kLockName = "update.lock";
constexpr int kMostRedirects = 5;
// Longer than the tick of the clock file systems stamp changes with.
constexpr int kFolderTickMilliseconds = 20;
constexpr double kSmartRedrawSeconds = 0.2;
constexpr double kPlainRedrawSeconds = 1.0;

std::string Joined(const std::string& folder, const char* name) {
  return folder + (folder.ends_with('/') ? "" : "/") + name;
}

std::string CodeText(int err) {
  const ErrorCode code = ErrorCodeForErrno(err);
  return std::string(ErrorMessageText(code)) + " (error " + std::to_string(ErrorNumber(code)) +
         ")";
}

// A failure of the run: its message after "vantrel: " and its status.
struct Stop {
  std::string message;
  int status;
};

// "60.1 kB" below a megabyte, "112.4 MB" from there on; with a point in
// every locale, as the conversion's figures (printf's %f would take the
// locale's comma).
std::string MegabytesText(double bytes) {
  const bool kilo = bytes < 1e6;
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, bytes / (kilo ? 1e3 : 1e6),
                                 std::chars_format::fixed, 1)
                       .ptr;
  return std::string(text, end) + (kilo ? " kB" : " MB");
}

// What the server started the body with, for a message: printable ASCII,
// at most 40 characters, the rest as dots.
std::string Excerpt(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 40)) {
    out += (c >= 0x20 && c < 0x7f) ? c : (c == '\n' || c == '\r' || c == '\t') ? ' ' : '.';
  }
  return "'" + out + (bytes.size() > 40 ? "...'" : "'");
}

// A validator If-Range may carry: a strong ETag, else the date; nothing
// when neither may be sent.
std::string RangeValidator(const std::string& etag, const std::string& last_modified) {
  if (UsableValidator(etag) && !etag.starts_with("W/")) return etag;
  return UsableValidator(last_modified) ? last_modified : "";
}

// "5 seconds", "1 second", "90.5 seconds".
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return std::string(text) + (seconds == 1 ? " second" : " seconds");
}

// File operations of the cache folder: every one through the seam, none
// through a symbolic link (CreateNew and OpenToRewrite refuse them), each
// whole file renamed into place.
class CacheFolder {
 public:
  CacheFolder(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  const std::string& Path() const { return path_; }
  std::string Of(const char* name) const { return Joined(path_, name); }

  // 0 or -errno.
  int Make() {
    int result = MakeAll(path_);
    if (result == 0) {
      // The folder may be a link the user made (a cache on another disk);
      // the files in it are never written through one.
      FileInfo info;
      result = fs_.Info(path_.c_str(), &info);
      if (result == 0 && info.kind != EntryKind::kDirectory) result = -ENOTDIR;
    }
    return result;
  }

  // A regular file's size; -1 when it is missing, -2 when the name is
  // anything else (a link, a folder).
  std::int64_t RegularSize(const char* name) {
    FileInfo info;
    if (fs_.LinkInfo(Of(name).c_str(), &info) != 0) return -1;
    return info.kind == EntryKind::kRegular ? info.size : -2;
  }

  // All of a small file; nothing when it cannot be read.
  std::optional<std::string> Read(const char* name) {
    if (RegularSize(name) < 0) return std::nullopt;
    FileHandle file = kNoFile;
    FileInfo info;
    if (fs_.OpenToRead(Of(name).c_str(), &file, &info) != 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    std::int64_t n = 0;
    while ((n = fs_.Read(file, buffer, sizeof buffer)) > 0 && text.size() < (1u << 20)) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    fs_.Close(file);
    if (n < 0) return std::nullopt;
    return text;
  }

  // `text` as the whole new content of `name`: written under a temporary
  // name, then renamed over it. 0 or -errno.
  int WriteWhole(const char* name, std::string_view text) {
    const std::string temporary =
        Joined(path_, TemporaryFileName(fs_.ProcessId(), ++temporaries_).c_str());
    FileHandle file = kNoFile;
    int result = fs_.CreateNew(temporary.c_str(), 0666, &file);
    if (result < 0) return result;
    while (result == 0 && !text.empty()) {
      const std::int64_t n = fs_.Write(file, text.data(), text.size());
      if (n <= 0) {
        result = n < 0 ? static_cast<int>(n) : -ENOSPC;
      } else {
        text.remove_prefix(static_cast<std::size_t>(n));
      }
    }
    const int closed = fs_.Close(file);
    if (result == 0) result = closed;
    if (result == 0) result = fs_.Rename(temporary.c_str(), Of(name).c_str());
    if (result < 0) fs_.Remove(temporary.c_str());
    return result;
  }

  // The temporary files of runs that are gone.
  void RemoveLeftovers() {
    std::vector<std::string> gone;
    fs_.ListDirectory(path_.c_str(), [&](std::string_view entry, EntryKind) {
      const ProcessNumber writer = TemporaryFileWriter(entry);
      if (writer != 0 && !fs_.ProcessIsRunning(writer)) gone.emplace_back(entry);
    });
    for (const std::string& entry : gone) fs_.Remove(Joined(path_, entry.c_str()).c_str());
  }

  FileSystem& System() { return fs_; }

 private:
  int MakeAll(const std::string& dir) {
    int result = fs_.MakeDirectory(dir.c_str());
    if (result == -ENOENT) {
      std::string parent = dir;
      while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
      const auto slash = parent.find_last_of('/');
      if (slash == std::string::npos || slash == 0 || parent.substr(0, slash) == dir) {
        return result;
      }
      result = MakeAll(parent.substr(0, slash));
      if (result == 0) result = fs_.MakeDirectory(dir.c_str());
    }
    if (result == -EEXIST) {
      FileInfo info;
      if (fs_.Info(dir.c_str(), &info) == 0 && info.kind == EntryKind::kDirectory) return 0;
    }
    return result;
  }

  FileSystem& fs_;
  std::string path_;
  unsigned temporaries_ = 0;
};

const char* NotALockText(NotALock what) {
  switch (what) {
    case NotALock::kSymbolicLink: return "is a symbolic link";
    case NotALock::kFolder: return "is a folder";
    case NotALock::kFifo: return "is a FIFO";
    case NotALock::kOtherKind: return "is a device or another special file";
  }
  return "is not a regular file";
}

enum class DownloadResult : std::uint8_t { kDownloaded, kResumed, kNotModified };

const char* ResultText(DownloadResult result) {
  switch (result) {
    case DownloadResult::kDownloaded: return "downloaded";
    case DownloadResult::kResumed: return "resumed";
    case DownloadResult::kNotModified: return "not modified";
  }
  return "";
}

// Why the body stopped a transfer itself.
enum class BodyStop : std::uint8_t {
  kNone,
  kStatus,    // not an answer that carries the file: its status decides
  kNotGzip,   // a 200 whose first bytes are no gzip header
  kTooLarge,  // beyond --max-size
  kBadRange,  // a 206 that is not the rest of the file asked for
  kBadPart,   // the part turned into something not ours to append to
  kWrite,     // the part file or the state could not be written
  kTimeUp,    // --max-time passed
  kSignal,
};

// The body of one answer into the .part file: a 200 from byte 0 (the part
// emptied), a 206 from where the part ends, only when it is the rest of
// the same file (RangeAnswerFault).
class PartWriter final : public HttpBody {
 public:
  PartWriter(CacheFolder& cache, UpdateState& state, const std::string& url,
             const HttpRequest& request, std::int64_t max_bytes,
             std::function<void(std::int64_t, std::int64_t, std::optional<std::int64_t>)> progress,
             std::function<bool()> time_up)
      : cache_(cache), state_(state), url_(url), request_(request), max_bytes_(max_bytes),
        progress_(std::move(progress)), time_up_(std::move(time_up)) {}
  ~PartWriter() override { Close(); }

  bool Start(const HttpHead& head) override {
    head_ = head;
    // A validator that could end a header line of the next request, or
    // drive a terminal, is not kept: the next run asks without it.
    if (!UsableValidator(head_.etag)) head_.etag.clear();
    if (!UsableValidator(head_.last_modified)) head_.last_modified.clear();
    if (head.status == 206) {
      range_fault_ = RangeAnswerFault(request_, head);
      if (!range_fault_.empty()) return Refuse(BodyStop::kBadRange);
      offset_ = *request_.range_from;
      end_ = ParseContentRange(head.content_range)->total;
    } else if (head.status == 200) {
      offset_ = 0;
      if (head.content_length) end_ = *head.content_length;
    } else {
      return Refuse(BodyStop::kStatus);
    }
    if (head.content_length && offset_ + *head.content_length > max_bytes_) {
      return Refuse(BodyStop::kTooLarge);
    }
    FileSystem& fs = cache_.System();
    const std::string path = cache_.Of(kPartName);
    int opened = 0;
    if (offset_ == 0) {
      fs.Remove(path.c_str());
      opened = fs.CreateNew(path.c_str(), 0666, &file_);
    } else {
      // Opened as the ELM files are: never through a link, a regular file
      // with no other name (a hard link's other file is somebody's), still
      // as long as the offset asked for.
      FileInfo info;
      opened = fs.OpenToRewrite(path.c_str(), &file_, &info);
      if (opened == -ELOOP || opened == -EPERM || opened == -EISDIR || opened == -ENOENT ||
          (opened == 0 && (info.links != 1 || info.size < offset_))) {
        Close();
        return Refuse(BodyStop::kBadPart);
      }
      if (opened == 0 && fs.Truncate(file_, offset_) < 0) opened = -EIO;
    }
    if (opened < 0) return WriteFailed(opened, path);
    // What the part holds is said before its first byte, so that a run
    // stopped anywhere leaves a part the next run can ask the rest of.
    state_.part_url = url_;
    state_.part_etag = head.etag;
    state_.part_last_modified = head.last_modified;
    if (const int written = cache_.WriteWhole(kStateName, StateText(state_)); written < 0) {
      return WriteFailed(written, cache_.Of(kStateName));
    }
    return true;
  }

  bool Take(const char* bytes, std::size_t size) override {
    if (offset_ == 0 && (received_ < 2 || not_gzip_)) {
      // Every gzip file starts 1f 8b. What another answer starts with is
      // kept for the message (an HTML page's first line says what it is),
      // and none of it goes into the part.
      for (std::size_t i = 0; !not_gzip_ && i < size && received_ + static_cast<std::int64_t>(i) < 2; ++i) {
        const unsigned char expected = received_ + static_cast<std::int64_t>(i) == 0 ? 0x1f : 0x8b;
        not_gzip_ = static_cast<unsigned char>(bytes[i]) != expected;
      }
      if (not_gzip_) {
        first_bytes_.append(bytes, std::min<std::size_t>(size, kSniffBytes - first_bytes_.size()));
        return first_bytes_.size() < kSniffBytes ? true : Refuse(BodyStop::kNotGzip);
      }
    }
    if (offset_ + received_ + static_cast<std::int64_t>(size) > max_bytes_) {
      return Refuse(BodyStop::kTooLarge);
    }
    if (head_.status == 206 && offset_ + received_ + static_cast<std::int64_t>(size) > end_) {
      range_fault_ = "with more bytes than its Content-Range";
      return Refuse(BodyStop::kBadRange);
    }
    FileSystem& fs = cache_.System();
    while (size > 0) {
      const std::int64_t n = fs.WriteAt(file_, bytes, size, offset_ + received_);
      if (n <= 0) return WriteFailed(n < 0 ? static_cast<int>(n) : -ENOSPC, cache_.Of(kPartName));
      received_ += n;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Continue(std::int64_t received, std::optional<std::int64_t> total) override {
    if (PendingTerminationSignal() != 0) return Refuse(BodyStop::kSignal);
    if (time_up_()) return Refuse(BodyStop::kTimeUp);
    if (progress_ && file_ != kNoFile) {
      progress_(offset_, offset_ + received, total ? std::optional(offset_ + *total) : std::nullopt);
    }
    return true;
  }

  // 0 or -errno of closing the part.
  int Close() {
    if (file_ == kNoFile) return 0;
    const int closed = cache_.System().Close(file_);
    file_ = kNoFile;
    return closed;
  }

  BodyStop Stopped() const { return not_gzip_ ? BodyStop::kNotGzip : stop_; }
  const HttpHead& Head() const { return head_; }
  std::int64_t Received() const { return received_; }
  std::int64_t Offset() const { return offset_; }
  // Where the file ends by what the answer said; -1 when it did not say.
  std::int64_t End() const { return end_; }
  const std::string& RangeFault() const { return range_fault_; }
  const std::string& FirstBytes() const { return first_bytes_; }
  int WriteError() const { return write_error_; }
  const std::string& WritePath() const { return write_path_; }

 private:
  bool Refuse(BodyStop why) {
    stop_ = why;
    return false;
  }
  bool WriteFailed(int result, const std::string& path) {
    write_error_ = -result;
    write_path_ = path;
    return Refuse(BodyStop::kWrite);
  }

  CacheFolder& cache_;
  UpdateState& state_;
  const std::string& url_;
  const HttpRequest& request_;
  std::int64_t max_bytes_;
  std::function<void(std::int64_t, std::int64_t, std::optional<std::int64_t>)> progress_;
  std::function<bool()> time_up_;
  HttpHead head_;
  FileHandle file_ = kNoFile;
  std::int64_t offset_ = 0;
  std::int64_t end_ = -1;
  std::int64_t received_ = 0;
  BodyStop stop_ = BodyStop::kNone;
  std::string range_fault_;
  static constexpr std::size_t kSniffBytes = 64;
  bool not_gzip_ = false;
  std::string first_bytes_;
  int write_error_ = 0;
  std::string write_path_;
};

// What one attempt came to.
struct Attempt {
  enum class End : std::uint8_t { kDone, kRetry, kStop } end = End::kStop;
  std::optional<DownloadResult> result;
  Stop stop{"", 0};
};

// Why the kept copy is converted again although the server said "not
// modified", in words for the message.
std::string StaleText(const ConversionCheck& check, const FileShape& now, const std::string& folder) {
  const auto separator = [](char c) { return "'" + std::string(1, c) + "'"; };
  switch (check.why) {
    case Staleness::kNoFolder:
      return folder + " does not exist";
    case Staleness::kNotConverted:
      return folder + " was not converted from it yet";
    case Staleness::kFolderChanged:
      return folder + " changed since it was converted";
    case Staleness::kSeparatorChanged:
      return "the decimal separator changed (" + separator(check.record->shape.decimal_separator) +
             " then, " + separator(now.decimal_separator) + " now)";
    case Staleness::kOptionsChanged:
      return "the options that shape the files changed (then: " +
             ShapeOptionsText(check.record->shape) + "; now: " + ShapeOptionsText(now) + ")";
    case Staleness::kHolds:
      break;
  }
  return "";
}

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
      TakeLock(lock);
      cache_->RemoveLeftovers();
      if (const std::optional<std::string> text = cache_->Read(kStateName)) {
        state_ = ParseState(*text);
      }
      Download();
      return Convert();
    } catch (const Stop& stop) {
      return Fail(stop);
    }
  }

 private:
  void Prepare() {
    output_ = CommandLinePath(*options_.convert.output, convert_.current_directory, convert_.drives);
    std::string cache;
    if (options_.cache) {
      cache = CommandLinePath(*options_.cache, convert_.current_directory, convert_.drives);
    } else if (seams_.default_cache) {
      cache = *seams_.default_cache;
    } else {
      throw Stop{"no cache folder: neither --cache nor the environment names one", kExitUsage};
    }
    if (options_.ca_file) {
      // Read here, before anything is made: the TLS library would take a
      // missing file for a certificate it refused.
      ca_file_ = CommandLinePath(*options_.ca_file, convert_.current_directory, convert_.drives);
      FileHandle file = kNoFile;
      FileInfo info;
      const int opened = convert_.file_system.OpenToRead(ca_file_.c_str(), &file, &info);
      if (opened < 0) {
        throw Stop{ca_file_ + ": cannot read the --ca-file: " + std::strerror(-opened),
                   kExitNoInput};
      }
      convert_.file_system.Close(file);
    }
    cache_.emplace(convert_.file_system, cache);
    if (const int made = cache_->Make(); made < 0) {
      FileInfo info;
      if (convert_.file_system.Info(cache.c_str(), &info) == 0 &&
          info.kind != EntryKind::kDirectory) {
        throw Stop{cache + ": is not a folder, so it cannot be the cache folder",
                   kExitCannotCreate};
      }
      throw Stop{cache + ": cannot create the cache folder: " + std::strerror(-made),
                 kExitCannotCreate};
    }
  }

  void TakeLock(UpdateLock& lock) {
    const std::string path = cache_->Of(kLockName);
    const double until = SteadySeconds(convert_.clock) + seams_.lock_wait_seconds;
    for (;;) {
      const LockTry attempt = lock.TryTake(path, convert_.file_system.ProcessId());
      switch (attempt.result) {
        case LockTry::Result::kTaken:
          return;
        case LockTry::Result::kNotALock:
          throw Stop{path + " " + NotALockText(attempt.what) +
                         ", not a lock file of vantrel update; remove it for updates to run",
                     kExitCannotCreate};
        case LockTry::Result::kFailed:
          throw Stop{path + ": cannot take the lock: " + CodeText(attempt.error),
                     attempt.error == ENOSPC || attempt.error == EDQUOT ? kExitIoError
                                                                        : kExitCannotCreate};
        case LockTry::Result::kBusy:
          break;
      }
      if (SteadySeconds(convert_.clock) >= until) {
        const std::string process =
            attempt.holder > 0 ? "process " + std::to_string(attempt.holder) + ", " : "";
        throw Stop{"another update is running (" + process + path + "); try again later",
                   kExitTryLater};
      }
      if (!seams_.pause(0.1)) Signalled();
    }
  }

  [[noreturn]] void Signalled() {
    const int signal = PendingTerminationSignal();
    throw Stop{shown_url_ + ": stopped by signal " + std::to_string(signal) + PartKeptText(),
               kExitSignalBase + signal};
  }

  bool KeptCopyMatchesState() {
    return state_.url == kept_url_ && state_.length >= 0 &&
           cache_->RegularSize(kKeptName) == state_.length &&
           (UsableValidator(state_.etag) || UsableValidator(state_.last_modified));
  }

  // --max-time counts from the start of the run; the conversion after the
  // download is not bounded by it.
  bool TimeUp() { return SteadySeconds(convert_.clock) >= deadline_; }
  [[noreturn]] void TimedOut() {
    throw Stop{shown_url_ + ": not done within --max-time (" +
                   SecondsText(options_.max_seconds) + ")" + PartKeptText(),
               kExitTryLater};
  }
  std::string PartKeptText() {
    return cache_ && cache_->RegularSize(kPartName) > 0
               ? "; " + cache_->Of(kPartName) + " keeps what came for the next run"
               : "";
  }

  void Download() {
    for (int attempt = 0;; ++attempt) {
      const Attempt outcome = TryOnce();
      if (outcome.end == Attempt::End::kDone) {
        result_ = *outcome.result;
        return;
      }
      if (outcome.end == Attempt::End::kStop || attempt >= options_.retries) throw outcome.stop;
      const double wait = options_.retry_wait_seconds * std::pow(2.0, attempt);
      if (SteadySeconds(convert_.clock) + wait >= deadline_) {
        // A try that could only begin at the limit would end at once.
        throw Stop{outcome.stop.message + "; no time left for another try within --max-time (" +
                       SecondsText(options_.max_seconds) + ")",
                   kExitTryLater};
      }
      if (!options_.convert.quiet) {
        Say(outcome.stop.message + "; trying again in " + ClockFromSeconds(wait));
      }
      if (!seams_.pause(wait)) Signalled();
    }
  }

  // The part's size when it is ours to append to: a regular file with no
  // other name. Whatever else stands there never receives a byte: a link
  // (symbolic or hard: the other name's file is somebody's) or a FIFO
  // loses that name, and the file comes from byte 0; a folder is not ours
  // to remove.
  std::int64_t PartSize() {
    const std::string path = cache_->Of(kPartName);
    FileInfo info;
    if (convert_.file_system.LinkInfo(path.c_str(), &info) != 0) return -1;
    if (info.kind == EntryKind::kDirectory) {
      throw Stop{path + ": is a folder, not a download of ours; remove it to download again",
                 kExitCannotCreate};
    }
    if (info.kind == EntryKind::kRegular && info.links == 1) return info.size;
    convert_.file_system.Remove(path.c_str());
    return -1;
  }
  void RemovePart() { convert_.file_system.Remove(cache_->Of(kPartName).c_str()); }

  // One try, redirects followed; a part that cannot be resumed is begun
  // again from byte 0 once within it.
  Attempt TryOnce() {
    std::string url = options_.url;
    bool restarted = false;
    for (int redirects = 0;;) {
      const std::string shown = ShownUrl(url);
      const std::int64_t part_size = PartSize();
      const std::string validator = RangeValidator(state_.part_etag, state_.part_last_modified);
      const bool resume = part_size > 0 && state_.part_url == kept_url_ && !validator.empty();
      HttpRequest request;
      request.url = url;
      request.user_agent = seams_.user_agent;
      request.ca_file = ca_file_;
      request.connect_timeout_seconds = options_.connect_timeout_seconds;
      request.stall_seconds = options_.stall_seconds;
      request.max_seconds = std::max(0.001, deadline_ - SteadySeconds(convert_.clock));
      const bool conditional = KeptCopyMatchesState();
      if (conditional) {
        if (UsableValidator(state_.etag)) request.if_none_match = state_.etag;
        if (UsableValidator(state_.last_modified)) request.if_modified_since = state_.last_modified;
      }
      if (resume) {
        request.range_from = part_size;
        request.if_range = validator;
      }
      PartWriter body(*cache_, state_, kept_url_, request, options_.max_bytes, ProgressSink(),
                      [this] { return TimeUp(); });
      const HttpResult got = seams_.http.Get(request, body);
      ClearProgress();
      const int closed = body.Close();
      const int status = got.head.status;
      // A 200 starts the file afresh: only its bytes and what follows them
      // are this file's.
      if (body.Head().status == 200) summary_.bytes = 0;
      summary_.bytes += static_cast<std::uint64_t>(body.Received());
      if (PendingTerminationSignal() != 0) Signalled();

      if (body.Stopped() == BodyStop::kWrite) {
        throw Stop{body.WritePath() + ": " + CodeText(body.WriteError()) + " while downloading " +
                       shown_url_ + "; the kept copy is unchanged",
                   kExitIoError};
      }
      if (body.Stopped() == BodyStop::kTimeUp ||
          (got.failure == HttpFailure::kTimeout && TimeUp())) {
        TimedOut();
      }
      if (got.failure == HttpFailure::kHeadersTooLarge) {
        return Refused(shown + ": the answer's header lines pass " +
                       std::to_string(kMostHeaderBytes / 1024) + " KiB; refused");
      }
      if (status >= 300 && status < 400 && status != 304 && !got.head.location.empty()) {
        const std::string next = ResolveLocation(url, got.head.location);
        std::string fault = UrlFault(next);
        if (fault.empty() && ShownServerText(next) != next) fault = "holds a byte that is not ASCII";
        if (!fault.empty()) {
          return Refused(shown + ": redirected to " + ShownServerText(ShownUrl(next)) + ", which " +
                         fault);
        }
        if (UrlScheme(url) == "https" && UrlScheme(next) == "http") {
          return Refused(shown + ": redirected from https down to http (" + ShownUrl(next) +
                         "), refused");
        }
        if (++redirects > kMostRedirects) {
          return Refused(shown_url_ + ": more than " + std::to_string(kMostRedirects) +
                         " redirects");
        }
        url = next;
        continue;
      }
      if (status == 304) {
        if (!conditional) return Refused(shown + ": HTTP 304 to a request that asked for the file");
        // The server vouched for the kept copy's date.
        last_modified_ = UsableValidator(state_.last_modified) ? state_.last_modified : "";
        Attempt done;
        done.end = Attempt::End::kDone;
        done.result = DownloadResult::kNotModified;
        return done;
      }
      if (status == 416 && resume && got.head.content_range == "bytes */" + std::to_string(part_size)) {
        // The part is whole already (a run stopped between the last byte
        // and the check): checked as it is.
        HttpHead head;
        head.etag = state_.part_etag;
        head.last_modified = state_.part_last_modified;
        if (const std::optional<Attempt> kept = Finished(head, true, restarted)) return *kept;
        restarted = true;
        continue;
      }
      if (status == 416 && !restarted) {
        // The part is not a beginning of what the server has now.
        RemovePart();
        restarted = true;
        continue;
      }
      if (body.Stopped() == BodyStop::kBadRange || body.Stopped() == BodyStop::kBadPart) {
        // Begun again from byte 0, whatever of it came removed with the
        // part; a server that answers so again may answer otherwise later.
        RemovePart();
        if (!restarted) {
          restarted = true;
          continue;
        }
        if (body.Stopped() == BodyStop::kBadPart) {
          return Retry(cache_->Of(kPartName) + ": changed by another program while downloading");
        }
        return Retry(shown + ": HTTP 206 " +
                     (got.head.content_range.empty()
                          ? std::string("without a Content-Range")
                          : "for " + ShownServerText(got.head.content_range)) +
                     ", " + body.RangeFault());
      }
      if (body.Stopped() == BodyStop::kNotGzip) {
        convert_.file_system.Remove(cache_->Of(kPartName).c_str());
        return Refused(shown + ": the answer is not a gzip file; it starts with " +
                       Excerpt(body.FirstBytes()));
      }
      if (body.Stopped() == BodyStop::kTooLarge) {
        convert_.file_system.Remove(cache_->Of(kPartName).c_str());
        return Refused(shown + ": the file is larger than --max-size (" +
                       std::to_string(options_.max_bytes) + " bytes); stopped");
      }
      const std::string said = ShownServerText(got.error_text);
      if (got.failure == HttpFailure::kCertificate) {
        return Refused(shown + ": " + said);
      }
      const bool answered = status == 200 || status == 206;
      if (got.failure == HttpFailure::kConnect || got.failure == HttpFailure::kTimeout ||
          (got.failure == HttpFailure::kTransfer && (answered || status == 0))) {
        return Retry(shown + ": " + said);
      }
      if (status >= 500 || status == 408 || status == 429) {
        return Retry(shown + ": HTTP " + std::to_string(status) + " (the server's trouble, for now)");
      }
      if (status >= 400 || (status >= 300 && status < 400)) {
        return Refused(shown + ": HTTP " + std::to_string(status) +
                       (status == 404 ? " (no such file on the server)" : ""));
      }
      if (got.failure != HttpFailure::kNone || !answered || !body.Head().status) {
        return Refused(shown + ": " + (said.empty() ? "no answer that carries the file" : said));
      }
      if (closed < 0) {
        throw Stop{cache_->Of(kPartName) + ": " + CodeText(-closed) + " while downloading " +
                       shown_url_ + "; the kept copy is unchanged",
                   kExitIoError};
      }
      if (const std::int64_t came = body.Offset() + body.Received();
          body.End() >= 0 && came < body.End()) {
        // A chunked answer can end cleanly before the length it gave.
        return Retry(shown + ": the answer ended after " + std::to_string(came) + " of " +
                     std::to_string(body.End()) + " bytes");
      }
      if (const std::optional<Attempt> kept = Finished(body.Head(), body.Offset() > 0, restarted)) {
        return *kept;
      }
      restarted = true;
    }
  }

  Attempt Retry(std::string message) {
    Attempt attempt;
    attempt.end = Attempt::End::kRetry;
    attempt.stop = Stop{std::move(message), kExitTryLater};
    return attempt;
  }
  Attempt Refused(std::string message) {
    Attempt attempt;
    attempt.stop = Stop{std::move(message), kExitUnavailable};
    return attempt;
  }

  // The whole file is in the part: checked, then renamed over the kept
  // copy. A resumed file that fails the check is removed and nothing comes
  // back, once (`restarted` false), so that the caller fetches it whole:
  // only a file that came whole from byte 0 is called damaged.
  std::optional<Attempt> Finished(const HttpHead& head, bool resumed, bool restarted) {
    const std::string part = cache_->Of(kPartName);
    Files files(convert_.file_system, convert_.drives);
    if (const std::optional<std::string> wrong = CheckDownloadedDatabase(files, part)) {
      convert_.file_system.Remove(part.c_str());
      if (resumed && !restarted) return std::nullopt;
      state_.part_url.clear();
      cache_->WriteWhole(kStateName, StateText(state_));
      return Refused(shown_url_ + ": the downloaded file is damaged: " + *wrong +
                     "; the kept copy is unchanged");
    }
    const std::int64_t size = cache_->RegularSize(kPartName);
    if (const int renamed = convert_.file_system.Rename(part.c_str(), cache_->Of(kKeptName).c_str());
        renamed < 0) {
      throw Stop{cache_->Of(kKeptName) + ": " + CodeText(-renamed), kExitIoError};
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
    SaveState();
    Attempt done;
    done.end = Attempt::End::kDone;
    done.result = resumed ? DownloadResult::kResumed : DownloadResult::kDownloaded;
    return done;
  }

  void SaveState() {
    if (const int written = cache_->WriteWhole(kStateName, StateText(state_)); written < 0) {
      throw Stop{cache_->Of(kStateName) + ": " + CodeText(-written), kExitIoError};
    }
  }

  std::function<void(std::int64_t, std::int64_t, std::optional<std::int64_t>)> ProgressSink() {
    const ConvertOptions& c = options_.convert;
    const bool show = !c.quiet && c.progress != ProgressMode::kNever &&
                      (c.progress == ProgressMode::kAlways || convert_.error_is_smart_terminal);
    if (!show) return {};
    if (!progress_) {
      const bool smart = convert_.error_is_smart_terminal;
      progress_.emplace(convert_.standard_error, smart, convert_.error_columns,
                        smart ? kSmartRedrawSeconds : kPlainRedrawSeconds);
    }
    const double begun = SteadySeconds(convert_.clock);
    return [this, begun](std::int64_t offset, std::int64_t done,
                         std::optional<std::int64_t> total) {
      const double now = SteadySeconds(convert_.clock);
      progress_->Update(now, [&] {
        // This run's bytes, not those a resumed part held already.
        const double rate = now > begun ? static_cast<double>(done - offset) / (now - begun) : 0;
        std::string text = MegabytesText(static_cast<double>(done));
        if (total && *total > 0) {
          text += " of " + MegabytesText(static_cast<double>(*total)) + " (" +
                  std::to_string(done * 100 / *total) + "%)";
        }
        text += ", " + MegabytesText(rate) + "/s";
        if (total && rate > 0) {
          text += ", " + ClockFromSeconds(static_cast<double>(*total - done) / rate) + " left";
        }
        return text;
      });
    };
  }
  void ClearProgress() {
    if (progress_) progress_->Clear();
  }

  DownloadSummary Summary() {
    summary_.seconds = SteadySeconds(convert_.clock) - started_;
    summary_.last_modified = last_modified_;
    if (result_) summary_.result = ResultText(*result_);
    return summary_;
  }

  // The folder at `path` as it stands: nothing when no folder stands there.
  std::optional<FolderStamp> LookAtFolder(const std::string& path) {
    FileInfo info;
    if (convert_.file_system.Info(path.c_str(), &info) != 0 ||
        info.kind != EntryKind::kDirectory || !info.identity.known) {
      return std::nullopt;
    }
    return FolderStamp{info.identity, info.modified};
  }

  int Convert() {
    const FileShape shape = ShapeOf(options_.convert, convert_.country);
    const std::optional<FolderStamp> before = LookAtFolder(output_);
    std::string why;
    if (*result_ == DownloadResult::kNotModified) {
      const ConversionCheck check = CheckConversion(state_.converted, before, shape);
      if (check.why == Staleness::kHolds && !options_.force) return NotNeeded();
      why = options_.force ? "--force" : StaleText(check, shape, output_);
    }
    if (!options_.convert.quiet) {
      std::string line = shown_url_ + ": ";
      if (*result_ == DownloadResult::kNotModified) {
        line += "not modified; converting the kept copy: " + why;
      } else {
        line += std::string(ResultText(*result_)) + " " +
                MegabytesText(static_cast<double>(summary_.bytes)) + " in " +
                ClockFromSeconds(SteadySeconds(convert_.clock) - started_);
      }
      Say(line);
    }
    summary_.conversion = "ran";
    ConvertOptions convert = options_.convert;
    convert.database = cache_->Of(kKeptName);
    convert.output = output_;
    // Held from the conversion until the state says what it did: another
    // run that wrote the folder in between would be recorded as this one.
    FolderLock folder_lock;
    const int status = RunConvert(convert, convert_, Summary(), &folder_lock);
    if (status == kExitDone || status == kExitRejected) RecordConversion(before, shape);
    return status;
  }

  // The folder holds this copy as this run would write it: nothing to do.
  int NotNeeded() {
    summary_.conversion = "not needed";
    ConvertSummary summary;
    summary.download = Summary();
    summary.elapsed_seconds = summary_.seconds;
    if (!options_.convert.quiet) {
      Say(shown_url_ + ": not modified" +
          (UsableValidator(state_.last_modified) ? " since " + state_.last_modified : "") + "; " +
          output_ + " holds it already, unchanged since it was converted (--force converts again)");
    }
    if (options_.convert.json && !convert_.standard_output(SummaryJson(summary))) {
      convert_.standard_error("vantrel: standard output: cannot write the JSON summary: " +
                              std::string(std::strerror(errno)) + "\n");
      return kExitIoError;
    }
    return kExitDone;
  }

  // A completed conversion into the folder, as it stands now that the run
  // has ended. A folder put in the place of the one converted meanwhile is
  // not recorded.
  void RecordConversion(const std::optional<FolderStamp>& before, const FileShape& shape) {
    const std::optional<FolderStamp> after = LookAtFolder(output_);
    if (!after || (before && !SameIdentity(before->identity, after->identity))) return;
    // A file system stamps a change with a clock that moves in ticks (a few
    // milliseconds on Linux before 6.13, which gives a changed folder a
    // finer time once its time was read; 15.6 ms on Windows): a change in
    // the tick of the run's last one would carry the very time recorded.
    // So the time is recorded once a tick has passed with the folder
    // unchanged, and a folder changed meanwhile is not recorded at all.
    // (FAT's two seconds are not waited for.)
    convert_.clock.Sleep(kFolderTickMilliseconds);
    if (LookAtFolder(output_) != after) return;
    const ConvertedFolder done{*after, shape, output_};
    state_.converted = WithConversion(state_.converted, done, [this](const ConvertedFolder& record) {
      const std::optional<FolderStamp> there = LookAtFolder(record.path);
      return there && SameIdentity(there->identity, record.folder.identity);
    });
    if (const int written = cache_->WriteWhole(kStateName, StateText(state_)); written < 0) {
      Say(cache_->Of(kStateName) + ": " + CodeText(-written) + "; the next update converts again");
    }
  }

  // One line of the run's own on standard error: no byte of it, whether a
  // server's, a path's or the command line's, drives the terminal.
  void Say(const std::string& message) {
    convert_.standard_error("vantrel: " + EscapedControlBytes(message) + "\n");
  }

  int Fail(const Stop& stop) {
    Say(stop.message);
    if (options_.convert.json) {
      ConvertSummary summary;
      summary.download = Summary();
      summary.error = EscapedControlBytes(stop.message);
      summary.status = stop.status;
      summary.elapsed_seconds = summary.download->seconds;
      if (stop.status > kExitSignalBase) summary.signal = stop.status - kExitSignalBase;
      convert_.standard_output(SummaryJson(summary));
    }
    return stop.status;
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

std::optional<std::string> CheckDownloadedDatabase(Files& files, const std::string& host_path) {
  try {
    FileInfo opened;
    const std::unique_ptr<Database> database = OpenDatabaseAtHostPath(files, host_path, opened);
    database->CheckToEnd();
    return std::nullopt;
  } catch (const RaisedError& failure) {
    // The file is the one named already.
    RaisedError facts = failure;
    if (facts.file == host_path) facts.file.clear();
    std::string detail = ShownDetail(facts);
    if (detail.empty()) detail = ErrorMessageText(failure.code);
    return detail + " (error " + std::to_string(ErrorNumber(failure.code)) + ")";
  }
}

std::string UrlScheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  std::string scheme;
  for (const char c : url.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : "";
}

std::string ResolveLocation(std::string_view base, std::string_view location) {
  if (!UrlScheme(location).empty()) return std::string(location);
  const std::string scheme = UrlScheme(base);
  if (location.starts_with("//")) return scheme + ":" + std::string(location);
  const auto authority = base.find("://");
  const std::size_t path_at =
      authority == std::string_view::npos ? base.size() : base.find('/', authority + 3);
  const std::string_view origin = base.substr(0, path_at);
  if (location.starts_with('/')) return std::string(origin) + std::string(location);
  std::string_view path = path_at == std::string_view::npos ? "/" : base.substr(path_at);
  path = path.substr(0, path.find_first_of("?#"));
  const auto slash = path.rfind('/');
  return std::string(origin) + std::string(path.substr(0, slash + 1)) + std::string(location);
}

int RunUpdate(const UpdateOptions& options, UpdateSeams& seams) {
  Update update(options, seams);
  return update.Go();
}
