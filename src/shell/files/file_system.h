// FileSystem: every disk access of the program, as the few things it means
// to do, so that one implementation per platform sits behind it and a test
// can fail any one call. Failures are -errno values with the POSIX names
// (errno_names.h); drives, names, case, slots and whole-file writes sit
// above it (files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shell/files/errno_names.h"

// An open file; only what the FileSystem that opened it gave back.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;
// Standard input, on either platform's file system.
inline constexpr FileHandle kStandardInput = 0;
// Byte counts and offsets: 64 bits on both platforms.
using FileSize = std::int64_t;
// POSIX permission bits (07777); on a system without them, what comes
// nearest (a read-only file is 0444).
using Permissions = std::uint32_t;
using ProcessNumber = std::int64_t;

enum class EntryKind { kUnknown, kRegular, kDirectory, kSymbolicLink, kOther };

// What a kOther is, for the words of a message.
enum class OtherKind { kUnknown, kFifo, kDevice, kSocket };

// What tells one file from every other while both exist, whatever names
// lead to it: the device and the inode on POSIX, the volume and the file
// index on Windows. Unknown for a device or a pipe.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool known = false;
  bool operator==(const FileIdentity&) const = default;
};

// True only for two known identities that are the same file.
inline bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a == b;
}

struct FileInfo {
  EntryKind kind = EntryKind::kUnknown;
  FileSize size = 0;
  Permissions permissions = 0;
  std::uint64_t links = 1;  // names the file has in the file system
  FileIdentity identity;
  // When the file last changed, in the platform's finest unit: for telling
  // whether it changed, not for a date. POSIX: its modification time in
  // nanoseconds since 1970 (a folder's moves with every name made, removed
  // or renamed in it); Windows: its last-write time in 100 ns since 1601.
  std::int64_t modified = 0;
  OtherKind other = OtherKind::kUnknown;  // for kOther
};

// What a file system has left for this process: blocks of `block_size`
// bytes (the unit a small file takes), and files. Windows keeps no count
// of files: `inodes_known` is false there (and on POSIX file systems that
// give none, such as Btrfs), `free_inodes` 0.
struct SpaceInfo {
  unsigned long long free_blocks = 0;
  unsigned long long free_inodes = 0;
  unsigned long long block_size = 0;
  bool inodes_known = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Every call returns 0 (or a byte count) or -errno; none throws. Calls
  // that a signal interrupts are repeated, but for a termination signal
  // (signals.h): then -EINTR.

  // An existing file, for reading from its start or at offsets. Never
  // waits (a FIFO in the file's place does not hang the program) and never
  // creates. The kind is taken from the opened file, not from its name:
  // -EISDIR for a directory, -EPERM for anything else that is no regular
  // file (a FIFO, a device, a socket). `info` describes the opened file.
  virtual int OpenToRead(const char* path, FileHandle* handle, FileInfo* info) = 0;
  // As OpenToRead, but never through a symbolic link: -ELOOP when `path`
  // itself is one. For a look at a file that the program may replace, in
  // one call, so that a link is never taken for what it points to.
  virtual int OpenToCompare(const char* path, FileHandle* handle, FileInfo* info) = 0;
  // Up to `size` bytes; 0 at the end.
  virtual std::int64_t Read(FileHandle handle, void* buffer, std::size_t size) = 0;
  virtual std::int64_t ReadAt(FileHandle handle, void* buffer, std::size_t size,
                              FileSize offset) = 0;

  // A file that is not there yet, made empty for writing with
  // `permissions` less the process's umask. -EEXIST when the name is
  // taken by anything, a symbolic link (even a dangling one) included:
  // nothing is created through a link.
  virtual int CreateNew(const char* path, Permissions permissions, FileHandle* handle) = 0;
  // An existing regular file, for writing over its bytes where they are
  // (nothing is truncated). Never through a symbolic link: -ELOOP when
  // `path` itself is one. Never waits. -EISDIR for a directory, -EPERM for
  // any other kind that is no regular file. `info` describes the file
  // (size, permissions, links).
  virtual int OpenToRewrite(const char* path, FileHandle* handle, FileInfo* info) = 0;
  // A file the user named for a report, for writing: made when missing
  // (0666 less the umask), and not emptied, so that the caller can see
  // what it opened (`info`, the identity among it) before it truncates. It
  // is the user's name, so it is taken as a shell's `>` takes it: a
  // symbolic link is followed, a device (a terminal, /dev/null) is opened
  // and told by `info`; a FIFO without a reader is -EPERM at once, never
  // waited for. -EISDIR for a directory.
  virtual int OpenToReport(const char* path, FileHandle* handle, FileInfo* info) = 0;
  // Writes up to `size` bytes; the count written.
  virtual std::int64_t Write(FileHandle handle, const void* data, std::size_t size) = 0;
  virtual std::int64_t WriteAt(FileHandle handle, const void* data, std::size_t size,
                               FileSize offset) = 0;
  virtual int Truncate(FileHandle handle, FileSize size) = 0;
  // Exactly these bits, the umask aside.
  virtual int SetPermissions(FileHandle handle, Permissions permissions) = 0;
  // The handle is gone afterwards even when this reports a failure.
  virtual int Close(FileHandle handle) = 0;

  // What `path` names, following symbolic links.
  virtual int Info(const char* path, FileInfo* info) = 0;
  // What `path` names itself: a symbolic link is kSymbolicLink.
  virtual int LinkInfo(const char* path, FileInfo* info) = 0;
  // The text a symbolic link holds; -EINVAL when `path` is no link.
  virtual int ReadLink(const char* path, std::string* target) = 0;
  // Gives the file at `from` the name `to` in one step, in place of
  // whatever `to` named (a file or a link); both in one directory.
  virtual int Rename(const char* from, const char* to) = 0;
  // Removes the name (a link, not what it points to).
  virtual int Remove(const char* path) = 0;
  // One new directory (0777 less the umask). -EEXIST when the name is
  // taken by anything, a dangling symbolic link included; -ENOENT when the
  // directory that would hold it is missing: parents are the caller's.
  virtual int MakeDirectory(const char* path) = 0;
  // Calls `each` for every entry but "." and ".."; the kind comes from the
  // directory entry: kUnknown when the file system does not say and for
  // symbolic links (Info tells what they point to).
  virtual int ListDirectory(
      const char* path, const std::function<void(std::string_view name, EntryKind kind)>& each) = 0;
  virtual int FreeSpace(const char* path, SpaceInfo* info) = 0;
  // Writes out to the disk everything written so far on the file system
  // that holds `path`, and waits for it.
  virtual int SyncFileSystem(const char* path) = 0;

  // An exclusive lock on the open file `handle`, never waited for: 0;
  // -EWOULDBLOCK while another open of the file holds one (`holder` its
  // process number where the system tells, else 0); -errno for a file
  // system that takes no locks (-ENOLCK, -EOPNOTSUPP). The system lets go
  // of it when the handle is closed or the process ends, however it ends:
  // a lock left by a killed run is no lock.
  virtual int LockOpenFile(FileHandle handle, ProcessNumber* holder) = 0;
  // An exclusive lock on the folder `path` itself, with no file of ours
  // in it, never waited for; the same results as LockOpenFile, and
  // -ENOTDIR for a name that is no folder. Held until UnlockFolder(handle)
  // or until the process ends, however it ends. Taken twice in one process
  // (from another handle), it is refused on POSIX as from another
  // process; the program takes it once.
  virtual int LockFolder(const char* path, FileHandle* handle, ProcessNumber* holder) = 0;
  virtual int UnlockFolder(FileHandle handle) = 0;

  // This process, and whether another one is still running: the names of
  // the temporary files carry the process number of their writer.
  virtual ProcessNumber ProcessId() = 0;
  virtual bool ProcessIsRunning(ProcessNumber process) = 0;
};

// The host's file system.
class HostFileSystem final : public FileSystem {
 public:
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
  ProcessNumber ProcessId() override;
  bool ProcessIsRunning(ProcessNumber process) override;
};
