// FaultyFileSystem: a FileSystem that passes every call through to another
// one, except chosen calls that fail with a chosen errno: the way tests
// prove that a full disk or an I/O error leaves the old file intact.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "shell/file_system.h"

enum class FsCall {
  kOpen, kRead, kPread, kWrite, kPwrite, kFtruncate, kFchmod, kFstat, kClose,
  kStat, kRename, kUnlink, kListDirectory, kFreeSpace,
  kCount
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  // The nth call of `call` from now (1 = the next one) fails with `err`
  // without reaching the real file system. Close still closes the
  // descriptor, as Linux does.
  void FailNth(FsCall call, int nth, int err);
  // The nth Write or Pwrite from now writes only `bytes` bytes (a short
  // write); the call after it fails with `err`.
  void ShortWriteNth(FsCall call, int nth, size_t bytes, int err);
  // Calls of `call` that reached this wrapper so far.
  int Calls(FsCall call) const { return counts_[static_cast<size_t>(call)]; }
  void ClearFaults() { faults_.clear(); }

  int Open(const char* path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, size_t size) override;
  ssize_t Pread(int fd, void* buffer, size_t size, off_t offset) override;
  ssize_t Write(int fd, const void* data, size_t size) override;
  ssize_t Pwrite(int fd, const void* data, size_t size, off_t offset) override;
  int Ftruncate(int fd, off_t size) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fstat(int fd, FileInfo* info) override;
  int Close(int fd) override;
  int Stat(const char* path, FileInfo* info) override;
  int Rename(const char* from, const char* to) override;
  int Unlink(const char* path) override;
  int ListDirectory(
      const char* path,
      const std::function<void(std::string_view name, EntryKind kind)>& each) override;
  int FreeSpace(const char* path, SpaceInfo* info) override;

 private:
  struct Fault {
    FsCall call;
    int at;            // the call count that fails
    int err;
    size_t short_bytes;  // > 0: a short write at `at`, err at `at` + 1
  };
  // Counts the call; 0 to pass it through, -errno to fail it, or a positive
  // byte count for a short write.
  long Next(FsCall call);

  FileSystem& real_;
  std::array<int, static_cast<size_t>(FsCall::kCount)> counts_{};
  std::vector<Fault> faults_;
};
