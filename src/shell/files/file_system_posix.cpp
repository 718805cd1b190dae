// The FileSystem of Linux: thin wrappers over the system calls, each
// repeated when a signal interrupts it, unless that signal ends the run.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/files/file_system.h"
#include "shell/base/signals.h"

namespace {

// Repeats a call that a signal interrupted; -errno on failure. A call that
// a termination signal interrupted gives up with -EINTR, so that a read
// that may wait (a pipe on standard input) never holds the program.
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

int Descriptor(FileHandle handle) { return static_cast<int>(handle); }

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kSymbolicLink;
  return EntryKind::kOther;
}

OtherKind OtherKindOfMode(mode_t mode) {
  if (S_ISFIFO(mode)) return OtherKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return OtherKind::kDevice;
  if (S_ISSOCK(mode)) return OtherKind::kSocket;
  return OtherKind::kUnknown;
}

void FillInfo(const struct stat& st, FileInfo* info) {
  info->kind = KindOfMode(st.st_mode);
  info->other = OtherKindOfMode(st.st_mode);
  info->size = st.st_size;
  info->permissions = st.st_mode & 07777;
  info->links = st.st_nlink;
  info->identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    true};
  info->modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

EntryKind KindOfEntry(unsigned char d_type) {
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

// Opens with `flags` and keeps the descriptor only when it is a regular
// file. O_NONBLOCK on the open is what keeps a FIFO from waiting for its
// other end; once the file is known to be regular it makes no difference.
int OpenRegular(const char* path, int flags, FileHandle* handle, FileInfo* info) {
  const int fd = Retry([&] { return ::open(path, flags | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return fd;
  struct stat st;
  int result = Retry([&] { return ::fstat(fd, &st); });
  if (result == 0) {
    FillInfo(st, info);
    if (info->kind == EntryKind::kDirectory) {
      result = -EISDIR;
    } else if (info->kind != EntryKind::kRegular) {
      result = -EPERM;
    }
  }
  if (result < 0) {
    ::close(fd);
    return result;
  }
  *handle = fd;
  return 0;
}

}  // namespace

int HostFileSystem::OpenToRead(const char* path, FileHandle* handle, FileInfo* info) {
  return OpenRegular(path, O_RDONLY, handle, info);
}

int HostFileSystem::OpenToCompare(const char* path, FileHandle* handle, FileInfo* info) {
  return OpenRegular(path, O_RDONLY | O_NOFOLLOW, handle, info);
}

std::int64_t HostFileSystem::Read(FileHandle handle, void* buffer, std::size_t size) {
  // A regular file is always ready: no step, no look at the signals.
  pollfd ready{Descriptor(handle), POLLIN, 0};
  for (;;) {
    const int n = ::poll(&ready, 1, kReadWaitStepMilliseconds);
    if (n > 0 || (n < 0 && errno != EINTR)) break;  // the read says what is wrong
    if (PendingTerminationSignal() != 0) return -EINTR;
  }
  return Retry([&] { return ::read(Descriptor(handle), buffer, size); });
}

std::int64_t HostFileSystem::ReadAt(FileHandle handle, void* buffer, std::size_t size,
                                    FileSize offset) {
  return Retry([&] { return ::pread(Descriptor(handle), buffer, size, offset); });
}

int HostFileSystem::CreateNew(const char* path, Permissions permissions, FileHandle* handle) {
  // O_EXCL never follows a symbolic link in the last part of the name.
  const int fd = Retry([&] {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(permissions));
  });
  if (fd < 0) return fd;
  *handle = fd;
  return 0;
}

int HostFileSystem::OpenToRewrite(const char* path, FileHandle* handle, FileInfo* info) {
  return OpenRegular(path, O_WRONLY | O_NOFOLLOW, handle, info);
}

int HostFileSystem::OpenToReport(const char* path, FileHandle* handle, FileInfo* info) {
  // What a shell's `>` opens, but for O_TRUNC and O_NOFOLLOW: O_NONBLOCK,
  // so that a FIFO without a reader fails at once (ENXIO) instead of
  // holding the run where no signal is looked at; it has no effect on a
  // regular file.
  const int fd =
      Retry([&] { return ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666); });
  if (fd == -ENXIO) return -EPERM;  // a FIFO with nobody reading it
  if (fd < 0) return fd;
  struct stat st;
  const int result = Retry([&] { return ::fstat(fd, &st); });
  if (result < 0) {
    ::close(fd);
    return result;
  }
  FillInfo(st, info);
  *handle = fd;
  return 0;
}

std::int64_t HostFileSystem::Write(FileHandle handle, const void* data, std::size_t size) {
  return Retry([&] { return ::write(Descriptor(handle), data, size); });
}

std::int64_t HostFileSystem::WriteAt(FileHandle handle, const void* data, std::size_t size,
                                     FileSize offset) {
  return Retry([&] { return ::pwrite(Descriptor(handle), data, size, offset); });
}

int HostFileSystem::Truncate(FileHandle handle, FileSize size) {
  return Retry([&] { return ::ftruncate(Descriptor(handle), size); });
}

int HostFileSystem::SetPermissions(FileHandle handle, Permissions permissions) {
  return Retry([&] { return ::fchmod(Descriptor(handle), static_cast<mode_t>(permissions)); });
}

int HostFileSystem::Close(FileHandle handle) {
  // Linux releases the descriptor even when close is interrupted; retrying
  // could close a descriptor another part of the program just opened.
  if (::close(Descriptor(handle)) == 0 || errno == EINTR) return 0;
  return -errno;
}

int HostFileSystem::Info(const char* path, FileInfo* info) {
  struct stat st;
  const int result = Retry([&] { return ::stat(path, &st); });
  if (result == 0) FillInfo(st, info);
  return result;
}

int HostFileSystem::LinkInfo(const char* path, FileInfo* info) {
  struct stat st;
  const int result = Retry([&] { return ::lstat(path, &st); });
  if (result == 0) FillInfo(st, info);
  return result;
}

int HostFileSystem::ReadLink(const char* path, std::string* target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = Retry([&] { return ::readlink(path, buffer.data(), buffer.size()); });
    if (n < 0) return static_cast<int>(n);
    // A text that fills the buffer may have been cut: try a larger one.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      *target = std::move(buffer);
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

int HostFileSystem::Rename(const char* from, const char* to) {
  return Retry([&] { return ::rename(from, to); });
}

int HostFileSystem::Remove(const char* path) {
  return Retry([&] { return ::unlink(path); });
}

int HostFileSystem::MakeDirectory(const char* path) {
  return Retry([&] { return ::mkdir(path, 0777); });
}

int HostFileSystem::ListDirectory(
    const char* path, const std::function<void(std::string_view name, EntryKind kind)>& each) {
  DIR* dir = nullptr;
  int result = Retry([&] {
    dir = ::opendir(path);
    return dir != nullptr ? 0 : -1;
  });
  if (result < 0) return result;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) result = -errno;
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    each(name, KindOfEntry(entry->d_type));
  }
  ::closedir(dir);
  return result;
}

int HostFileSystem::FreeSpace(const char* path, SpaceInfo* info) {
  struct statvfs vfs;
  const int result = Retry([&] { return ::statvfs(path, &vfs); });
  if (result == 0) {
    // Blocks are counted in fragments (f_frsize), the unit a file takes.
    info->free_blocks = vfs.f_bavail;
    info->block_size = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    info->free_inodes = vfs.f_favail;
    info->inodes_known = vfs.f_files != 0;
  }
  return result;
}

int HostFileSystem::SyncFileSystem(const char* path) {
  const int fd = Retry([&] { return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) return fd;
  const int result = Retry([&] { return ::syncfs(fd); });
  ::close(fd);
  return result;
}

namespace {

// The process holding a flock on the file of `st`, as /proc/locks tells:
// "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF" (a lock waited for is
// "1: -> FLOCK ..."). 0 where it does not say: no /proc, or a holder in
// another PID namespace.
ProcessNumber FlockHolder(const struct stat& st) {
  FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return 0;
  ProcessNumber holder = 0;
  char line[256];
  while (holder == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
    char kind[16];
    long long process = 0;
    unsigned device_major = 0, device_minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line, "%*d: %15s %*s %*s %lld %x:%x:%llu", kind, &process, &device_major,
                    &device_minor, &inode) == 5 &&
        std::strcmp(kind, "FLOCK") == 0 && device_major == major(st.st_dev) &&
        device_minor == minor(st.st_dev) && inode == st.st_ino && process > 0) {
      holder = process;
    }
  }
  std::fclose(locks);
  return holder;
}

}  // namespace

// flock, not fcntl: a record lock needs a descriptor open for writing to
// be exclusive, and a folder opens only for reading. flock belongs to the
// open file, so that a second open in this process is refused as well.
int HostFileSystem::LockOpenFile(FileHandle handle, ProcessNumber* holder) {
  *holder = 0;
  const int fd = Descriptor(handle);
  const int result = Retry([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
  if (result == -EWOULDBLOCK) {
    struct stat st;
    if (::fstat(fd, &st) == 0) *holder = FlockHolder(st);
  }
  return result;
}

int HostFileSystem::LockFolder(const char* path, FileHandle* handle, ProcessNumber* holder) {
  *holder = 0;
  // The folder itself, read-only: nothing of ours appears in it.
  const int fd = Retry([&] { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return fd;
  const int locked = LockOpenFile(fd, holder);
  if (locked < 0) {
    ::close(fd);
    return locked;
  }
  *handle = fd;
  return 0;
}

int HostFileSystem::UnlockFolder(FileHandle handle) { return Close(handle); }

ProcessNumber HostFileSystem::ProcessId() { return ::getpid(); }

bool HostFileSystem::ProcessIsRunning(ProcessNumber process) {
  if (process <= 0 || process > INT32_MAX) return false;
  // Another user's process answers EPERM: it runs all the same.
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}
