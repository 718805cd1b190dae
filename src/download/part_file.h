// The part of a download, astorb.dat.gz.part: what stands at its name,
// where a resumed answer continues it, the body of one answer written into
// it, and the check of the whole file in it. It writes no state: what the
// part holds is told to the caller before its first byte, and the caller
// keeps it. The checks of a 206 are
// range_answer.h's; what the run does after an answer is
// transfer_verdict.h's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "download/http_client.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"

// Reads the database at `host_path` to its end (every slot's line end, the
// gzip CRC and length) and writes nothing: nothing when it reads whole,
// else what is wrong with it ("gzip data cut short at byte offset 9").
std::optional<std::string> CheckDownloadedDatabase(Files& files, const std::string& host_path);

// What stands at the part's name, for a resumed request. The part is
// appended to only while it is a regular file with no other name: a link
// (symbolic or hard: the other name's file is somebody's) or a FIFO loses
// its name here, and the file comes from byte 0; a folder is not ours to
// remove, and is only told.
struct PartOnDisk {
  bool folder = false;
  std::int64_t size = -1;  // -1: nothing to resume
};
PartOnDisk LookAtPart(FileSystem& fs, const std::string& path);

// The validator If-Range may carry for a part that came with `etag` and
// `last_modified`: a strong ETag, else the date; "" when neither may be
// sent (UsableValidator).
//   ("\"e1\"", date) -> "\"e1\"";  ("W/\"e1\"", date) -> date;  ("", "") -> ""
std::string RangeValidator(const std::string& etag, const std::string& last_modified);

// Why a body stopped its transfer itself.
enum class BodyStop : std::uint8_t {
  kNone,
  kStatus,    // not an answer that carries the file: its status decides
  kNotGzip,   // a 200 whose first bytes are no gzip header
  kTooLarge,  // beyond --max-size
  kBadRange,  // a 206 that is not the rest of the file asked for
  kBadPart,   // the part turned into something not ours to append to
  kWrite,     // the part file (or what the caller keeps before it) could not be written
  kTimeUp,    // --max-time passed
  kSignal,    // a termination signal came
};

// A write that failed: the file's path and the errno.
struct WriteFault {
  std::string path;
  int error = 0;
};

struct PartHooks {
  using Progress = std::function<void(std::int64_t, std::int64_t, std::optional<std::int64_t>)>;
  // Called once the part is open, before its first byte, with the head
  // (validators that may not be kept already removed): the caller says
  // what the part holds, so that a run stopped anywhere leaves a part the
  // next run can ask the rest of. A fault stops the transfer (kWrite).
  std::function<std::optional<WriteFault>(const HttpHead& head)> opened;
  // Asked now and then: true once a stop is asked (kSignal), once
  // --max-time has passed (kTimeUp).
  std::function<bool()> stopped;
  std::function<bool()> time_up;
  // The part's offset, the bytes of the file it holds now, and the file's
  // length when known; nothing when no progress is shown.
  Progress progress;
};

// The body of one answer into the part: a 200 from byte 0 (the part made
// anew), a 206 from where the part ends, only when it is the rest of the
// same file (RangeAnswerFault); never more than `max_bytes` in all. Any
// other answer writes nothing.
class PartWriter final : public HttpBody {
 public:
  PartWriter(FileSystem& fs, std::string path, const HttpRequest& request, std::int64_t max_bytes,
             PartHooks hooks)
      : fs_(fs), path_(std::move(path)), request_(request), max_bytes_(max_bytes),
        hooks_(std::move(hooks)) {}
  ~PartWriter() override { Close(); }

  bool Start(const HttpHead& head) override;
  bool Take(const char* bytes, std::size_t size) override;
  bool Continue(std::int64_t received, std::optional<std::int64_t> total) override;

  // 0 or -errno of closing the part.
  int Close();

  BodyStop Stopped() const { return not_gzip_ ? BodyStop::kNotGzip : stop_; }
  // The head Start was given, without validators that may not be kept;
  // status 0 when Start was not called.
  const HttpHead& Head() const { return head_; }
  std::int64_t Received() const { return received_; }
  // Where this answer's bytes began in the part.
  std::int64_t Offset() const { return offset_; }
  // Where the file ends by what the answer said; -1 when it did not say.
  std::int64_t End() const { return end_; }
  // kBadRange: what is wrong with the 206, as words for a message.
  const std::string& RangeFault() const { return range_fault_; }
  // kNotGzip: what the answer started with.
  const std::string& FirstBytes() const { return first_bytes_; }
  // kWrite: what could not be written.
  const WriteFault& Fault() const { return fault_; }

 private:
  bool Refuse(BodyStop why) {
    stop_ = why;
    return false;
  }
  bool WriteFailed(WriteFault fault) {
    fault_ = std::move(fault);
    return Refuse(BodyStop::kWrite);
  }
  // Opens the part for this answer's first byte at `offset_`; 0 or -errno,
  // 1 when what stands there is not ours to write (kBadPart).
  int Open();

  FileSystem& fs_;
  const std::string path_;
  const HttpRequest& request_;
  const std::int64_t max_bytes_;
  PartHooks hooks_;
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
  WriteFault fault_;
};
