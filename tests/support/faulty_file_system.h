// FaultyFileSystem: a FileSystem that passes every call through to another
// one, except chosen calls that fail with a chosen errno: the way tests
// prove that a full disk or an I/O error leaves the old file intact. Calls
// may come from several threads (the pipeline's workers): the counts are
// kept under a lock.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "shell/files/file_system.h"

enum class FsCall {
  kOpenToRead, kRead, kReadAt, kCreateNew, kOpenToRewrite, kWrite, kWriteAt, kTruncate,
  kSetPermissions, kClose, kInfo, kLinkInfo, kReadLink, kRename, kRemove, kListDirectory,
  kFreeSpace, kSyncFileSystem, kOpenToReport, kMakeDirectory, kOpenToCompare,
  kLockOpenFile, kLockFolder, kUnlockFolder,
  kCount
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real) : real_(real) {}

  // The nth call of `call` from now (1 = the next one) fails with `err`
  // without reaching the real file system. Close still closes the
  // handle, as Linux does.
  void FailNth(FsCall call, int nth, int err);
  // The nth Write or WriteAt from now writes only `bytes` bytes (a short
  // write); the call after it fails with `err`.
  void ShortWriteNth(FsCall call, int nth, size_t bytes, int err);
  // Calls of `call` that reached this wrapper so far.
  int Calls(FsCall call) const {
    std::lock_guard lock(mutex_);
    return counts_[static_cast<size_t>(call)];
  }
  void ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }
  // ProcessIsRunning answers true for `process` whatever the system says.
  void PretendRunning(ProcessNumber process) { running_.push_back(process); }
  // FreeSpace answers `space` for every path from now on.
  void PretendSpace(const SpaceInfo& space) { space_ = space; }
  // Called with the path of every CreateNew, OpenToRewrite, OpenToCompare
  // and LinkInfo before it is passed on, on the calling thread: a test
  // holds a thread there to make an order of files come about. Set before
  // the calls begin.
  void WatchPaths(std::function<void(const char* path)> watch) { watch_ = std::move(watch); }

  int OpenToRead(const char* path, FileHandle* handle, FileInfo* info) override;
  int OpenToCompare(const char* path, FileHandle* handle, FileInfo* info) override;
  std::int64_t Read(FileHandle handle, void* buffer, std::size_t size) override;
  std::int64_t ReadAt(FileHandle handle, void* buffer, std::size_t size,
                      FileSize offset) override;
  int CreateNew(const char* path, Permissions permissions, FileHandle* handle) override;
  int OpenToRewrite(const char* path, FileHandle* handle, FileInfo* info) override;
  int OpenToReport(const char* path, FileHandle* handle, FileInfo* info) override;
  std::int64_t Write(FileHandle handle, const void* data, std::size_t size) override;
  std::int64_t WriteAt(FileHandle handle, const void* data, std::size_t size,
                       FileSize offset) override;
  int Truncate(FileHandle handle, FileSize size) override;
  int SetPermissions(FileHandle handle, Permissions permissions) override;
  int Close(FileHandle handle) override;
  int Info(const char* path, FileInfo* info) override;
  int LinkInfo(const char* path, FileInfo* info) override;
  int ReadLink(const char* path, std::string* target) override;
  int Rename(const char* from, const char* to) override;
  int Remove(const char* path) override;
  int MakeDirectory(const char* path) override;
  int ListDirectory(
      const char* path,
      const std::function<void(std::string_view name, EntryKind kind)>& each) override;
  int FreeSpace(const char* path, SpaceInfo* info) override;
  int SyncFileSystem(const char* path) override;
  int LockOpenFile(FileHandle handle, ProcessNumber* holder) override;
  int LockFolder(const char* path, FileHandle* handle, ProcessNumber* holder) override;
  int UnlockFolder(FileHandle handle) override;
  ProcessNumber ProcessId() override { return real_.ProcessId(); }
  bool ProcessIsRunning(ProcessNumber process) override;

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
  mutable std::mutex mutex_;
  std::array<int, static_cast<size_t>(FsCall::kCount)> counts_{};
  std::vector<Fault> faults_;
  std::vector<ProcessNumber> running_;
  std::function<void(const char* path)> watch_;
  std::optional<SpaceInfo> space_;
};
