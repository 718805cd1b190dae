// FileSystem: the seam between the file operations and the host. Thin POSIX
// wrappers reporting failures as -errno and retrying EINTR; drives, names,
// slots and atomic replacement sit above it (files.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string_view>

enum class EntryKind { kUnknown, kRegular, kDirectory, kOther };

struct FileInfo {
  EntryKind kind = EntryKind::kUnknown;
  off_t size = 0;
  mode_t mode = 0;  // permission bits only
};

struct SpaceInfo {
  unsigned long long free_blocks = 0;
  unsigned long long free_inodes = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Every call returns its POSIX result (a descriptor, a byte count, 0) or
  // -errno; none throws.
  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t Pread(int fd, void* buffer, size_t size, off_t offset) = 0;
  virtual ssize_t Write(int fd, const void* data, size_t size) = 0;
  virtual ssize_t Pwrite(int fd, const void* data, size_t size, off_t offset) = 0;
  virtual int Ftruncate(int fd, off_t size) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  virtual int Fstat(int fd, FileInfo* info) = 0;
  // The descriptor is gone afterwards even when this reports a failure.
  virtual int Close(int fd) = 0;
  // Follows symbolic links.
  virtual int Stat(const char* path, FileInfo* info) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
  virtual int Unlink(const char* path) = 0;
  // Calls `each` for every entry but "." and ".."; the kind comes from the
  // directory entry: kUnknown when the file system does not say and for
  // symbolic links (Stat tells what they point to).
  virtual int ListDirectory(
      const char* path, const std::function<void(std::string_view name, EntryKind kind)>& each) = 0;
  virtual int FreeSpace(const char* path, SpaceInfo* info) = 0;
};

class HostFileSystem final : public FileSystem {
 public:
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
};
