// The rejects file of `vantrel convert --rejects`: one line per bad record,
// written as the records come.
#pragma once

#include <string>
#include <string_view>

#include "conversion/record_pipeline.h"
#include "shell/files/file_system.h"

// Each line goes to the file system at once (rejects are few), so a run
// that stops, even one killed, leaves every line it got to, and nothing is
// held in memory. After a failure nothing more is written: what the file
// holds runs without a gap up to where the failure came.
class RejectsFile {
 public:
  explicit RejectsFile(FileSystem& file_system) : file_system_(file_system) {}
  ~RejectsFile();
  RejectsFile(const RejectsFile&) = delete;
  RejectsFile& operator=(const RejectsFile&) = delete;

  // 0, or -errno when the file cannot be opened. Nothing is emptied yet:
  // `info` tells what was opened, so that an input of the run met under
  // another name is left as it was.
  int Open(const std::string& path, FileInfo& info);
  // Emptied for this run's lines (only a regular file is taken): 0, or
  // -errno.
  int Empty();
  // Closed as it was found.
  void Leave();
  bool IsOpen() const { return file_ != kNoFile; }
  // The line of record r, rejected for what BadRecordReason says.
  void Add(float r, const BadRecord& bad);
  // 0, or the errno of the first failure.
  int Close();
  const std::string& Path() const { return path_; }

 private:
  void Write(std::string_view line);

  FileSystem& file_system_;
  FileHandle file_ = kNoFile;
  std::string path_;
  int failed_ = 0;
};
