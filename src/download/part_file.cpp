// The part file: opened as the ELM files are (never through a link, a
// regular file with no other name), its bytes checked as they come.
#include "download/part_file.h"

#include <algorithm>
#include <cerrno>

#include "conversion/database.h"
#include "download/range_answer.h"
#include "download/server_text.h"
#include "shell/files/file_operations.h"
#include "textconv/error_code.h"

PartOnDisk LookAtPart(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (fs.LinkInfo(path.c_str(), &info) != 0) return {};
  if (info.kind == EntryKind::kDirectory) return {.folder = true};
  if (info.kind == EntryKind::kRegular && info.links == 1) return {.size = info.size};
  fs.Remove(path.c_str());
  return {};
}

std::string RangeValidator(const std::string& etag, const std::string& last_modified) {
  if (UsableValidator(etag) && !etag.starts_with("W/")) return etag;
  return UsableValidator(last_modified) ? last_modified : "";
}

bool PartWriter::Start(const HttpHead& head) {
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
  const int opened = Open();
  if (opened > 0) return Refuse(BodyStop::kBadPart);
  if (opened < 0) return WriteFailed({path_, -opened});
  if (std::optional<WriteFault> fault = hooks_.opened(head_)) return WriteFailed(std::move(*fault));
  return true;
}

int PartWriter::Open() {
  if (offset_ == 0) {
    fs_.Remove(path_.c_str());
    return fs_.CreateNew(path_.c_str(), 0666, &file_);
  }
  // Opened as the ELM files are: never through a link, a regular file with
  // no other name (a hard link's other file is somebody's), still as long
  // as the offset asked for.
  FileInfo info;
  const int opened = fs_.OpenToRewrite(path_.c_str(), &file_, &info);
  if (opened == -ELOOP || opened == -EPERM || opened == -EISDIR || opened == -ENOENT ||
      (opened == 0 && (info.links != 1 || info.size < offset_))) {
    Close();
    return 1;
  }
  if (opened == 0 && fs_.Truncate(file_, offset_) < 0) return -EIO;
  return opened;
}

bool PartWriter::Take(const char* bytes, std::size_t size) {
  if (offset_ == 0 && (received_ < 2 || not_gzip_)) {
    // Every gzip file starts 1f 8b. What another answer starts with is
    // kept for the message (an HTML page's first line says what it is),
    // and none of it goes into the part.
    for (std::size_t i = 0; !not_gzip_ && i < size; ++i) {
      const std::int64_t at = received_ + static_cast<std::int64_t>(i);
      if (at >= 2) break;
      not_gzip_ = static_cast<unsigned char>(bytes[i]) != (at == 0 ? 0x1f : 0x8b);
    }
    if (not_gzip_) {
      first_bytes_.append(bytes, std::min<std::size_t>(size, kSniffBytes - first_bytes_.size()));
      return first_bytes_.size() < kSniffBytes ? true : Refuse(BodyStop::kNotGzip);
    }
  }
  const std::int64_t after = offset_ + received_ + static_cast<std::int64_t>(size);
  if (after > max_bytes_) return Refuse(BodyStop::kTooLarge);
  if (head_.status == 206 && after > end_) {
    range_fault_ = "with more bytes than its Content-Range";
    return Refuse(BodyStop::kBadRange);
  }
  std::size_t written = 0;
  const int result =
      WriteAll(fs_, file_, std::string_view(bytes, size), offset_ + received_, &written);
  received_ += static_cast<std::int64_t>(written);
  return result == 0 || WriteFailed({path_, -result});
}

bool PartWriter::Continue(std::int64_t received, std::optional<std::int64_t> total) {
  if (hooks_.stopped()) return Refuse(BodyStop::kSignal);
  if (hooks_.time_up()) return Refuse(BodyStop::kTimeUp);
  if (hooks_.progress && file_ != kNoFile) {
    hooks_.progress(offset_, offset_ + received,
                    total ? std::optional(offset_ + *total) : std::nullopt);
  }
  return true;
}

int PartWriter::Close() {
  if (file_ == kNoFile) return 0;
  const int closed = fs_.Close(file_);
  file_ = kNoFile;
  return closed;
}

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
