// The rejects file's lines, written through the seam as they come.
#include "conversion/convert_rejects.h"

#include <cstdint>

#include "conversion/convert_messages.h"
#include "conversion/convert_report.h"
#include "shell/files/file_operations.h"

// Owns one handle, which Open fills and Leave, Close or the destructor gives back; kNoFile marks
// it as given back, so the destructor does not close it again. Add formats a record's line and
// Write sends it, keeping the first failure as a positive errno for Close to return.
RejectsFile::~RejectsFile() {
  if (file_ != kNoFile) file_system_.Close(file_);
}

int RejectsFile::Open(const std::string& path, FileInfo& info) {
  path_ = path;
  return file_system_.OpenToReport(path.c_str(), &file_, &info);
}

int RejectsFile::Empty() {
  return file_system_.Truncate(file_, 0);
}

void RejectsFile::Leave() {
  file_system_.Close(file_);
  file_ = kNoFile;
}

void RejectsFile::Write(std::string_view line) {
  if (file_ == kNoFile || failed_ != 0) return;
  if (const int result = WriteAll(file_system_, file_, line); result < 0) failed_ = -result;
}

int RejectsFile::Close() {
  if (file_ == kNoFile) return failed_;
  const int closed = file_system_.Close(file_);
  // A failed close counts only when no write failed before it: the earlier errno stays.
  if (closed < 0 && failed_ == 0) failed_ = -closed;
  file_ = kNoFile;
  return failed_;
}

void RejectsFile::Add(float r, const BadRecord& bad) {
  Write(RejectLine(static_cast<std::uint64_t>(r), bad.asteroid_number, BadRecordReason(bad),
                   {bad.bytes.bytes.data(), bad.bytes.bytes.size()}));
}
