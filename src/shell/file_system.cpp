#include "shell/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/signals.h"

namespace {

// Repeats a call that a signal interrupted, unless that signal ends the
// run: then -EINTR, so that a pipe that sends nothing cannot hold the
// program past SIGTERM. -errno on failure.
template <typename Call>
auto Retry(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0) return result;
    if (errno != EINTR || PendingTerminationSignal() != 0) return -errno;
  }
}

// A read that would wait (a pipe, a terminal) waits in steps this long and
// looks for a termination signal between them: another thread may have
// taken the signal, and then this one's read is never interrupted.
constexpr int kReadWaitStepMilliseconds = 100;

void FillInfo(const struct stat& st, FileInfo* info) {
  if (S_ISREG(st.st_mode)) {
    info->kind = EntryKind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    info->kind = EntryKind::kDirectory;
  } else {
    info->kind = EntryKind::kOther;
  }
  info->size = st.st_size;
  info->mode = st.st_mode & 07777;
}

EntryKind KindOf(unsigned char d_type) {
  switch (d_type) {
    case DT_REG:
      return EntryKind::kRegular;
    case DT_DIR:
      return EntryKind::kDirectory;
    case DT_UNKNOWN:
    case DT_LNK:
      return EntryKind::kUnknown;
    default:
      return EntryKind::kOther;
  }
}

}  // namespace

int HostFileSystem::Open(const char* path, int flags, mode_t mode) {
  return Retry([&] { return ::open(path, flags, mode); });
}

ssize_t HostFileSystem::Read(int fd, void* buffer, size_t size) {
  // A regular file is always ready: no step, no look at the signals.
  pollfd ready{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&ready, 1, kReadWaitStepMilliseconds);
    if (n > 0 || (n < 0 && errno != EINTR)) break;  // the read says what is wrong
    if (PendingTerminationSignal() != 0) return -EINTR;
  }
  return Retry([&] { return ::read(fd, buffer, size); });
}

ssize_t HostFileSystem::Pread(int fd, void* buffer, size_t size, off_t offset) {
  return Retry([&] { return ::pread(fd, buffer, size, offset); });
}

ssize_t HostFileSystem::Write(int fd, const void* data, size_t size) {
  return Retry([&] { return ::write(fd, data, size); });
}

ssize_t HostFileSystem::Pwrite(int fd, const void* data, size_t size, off_t offset) {
  return Retry([&] { return ::pwrite(fd, data, size, offset); });
}

int HostFileSystem::Ftruncate(int fd, off_t size) {
  return Retry([&] { return ::ftruncate(fd, size); });
}

int HostFileSystem::Fchmod(int fd, mode_t mode) {
  return Retry([&] { return ::fchmod(fd, mode); });
}

int HostFileSystem::Fstat(int fd, FileInfo* info) {
  struct stat st;
  int result = Retry([&] { return ::fstat(fd, &st); });
  if (result == 0) FillInfo(st, info);
  return result;
}

int HostFileSystem::Close(int fd) {
  // Linux releases the descriptor even when close is interrupted; retrying
  // could close a descriptor another part of the program just opened.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return -errno;
}

int HostFileSystem::Stat(const char* path, FileInfo* info) {
  struct stat st;
  int result = Retry([&] { return ::stat(path, &st); });
  if (result == 0) FillInfo(st, info);
  return result;
}

int HostFileSystem::Rename(const char* from, const char* to) {
  return Retry([&] { return ::rename(from, to); });
}

int HostFileSystem::Unlink(const char* path) {
  return Retry([&] { return ::unlink(path); });
}

int HostFileSystem::ListDirectory(
    const char* path, const std::function<void(std::string_view name, EntryKind kind)>& each) {
  DIR* dir = nullptr;
  for (;;) {
    dir = ::opendir(path);
    if (dir != nullptr || errno != EINTR) break;
  }
  if (dir == nullptr) return -errno;
  int result = 0;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) result = -errno;
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    each(name, KindOf(entry->d_type));
  }
  ::closedir(dir);
  return result;
}

int HostFileSystem::FreeSpace(const char* path, SpaceInfo* info) {
  struct statvfs vfs;
  int result = Retry([&] { return ::statvfs(path, &vfs); });
  if (result == 0) {
    info->free_blocks = vfs.f_bavail;
    info->free_inodes = vfs.f_favail;
  }
  return result;
}
