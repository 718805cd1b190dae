// The update's lock on POSIX: flock on the open file. The lock belongs to
// the open file, so the kernel drops it when the holder's last descriptor
// closes, also after SIGKILL or a crash. The name is removed while the lock
// is still held; a run that took the lock of a file whose name was removed
// or replaced meanwhile lets it go and tries the name again, so that two
// runs never hold locks of two files of one name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "download/update_lock.h"

namespace {

template <typename Call>
auto Retried(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Nothing for a regular file with one name.
std::optional<NotALock> Unfit(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return NotALock::kSymbolicLink;
  if (S_ISDIR(st.st_mode)) return NotALock::kFolder;
  if (S_ISFIFO(st.st_mode)) return NotALock::kFifo;
  if (!S_ISREG(st.st_mode)) return NotALock::kOtherKind;
  return std::nullopt;
}

ProcessNumber HolderOf(int fd) {
  char text[32];
  const ssize_t n = Retried([&] { return ::pread(fd, text, sizeof text, 0); });
  return n > 0 ? LockHolderNumber(std::string_view(text, static_cast<std::size_t>(n))) : 0;
}

}  // namespace

LockTry UpdateLock::TryTake(const std::string& path, ProcessNumber process) {
  if (Held()) return LockTry::Taken();
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Looked at first, so that a FIFO or a folder is told by its kind and
    // never opened; O_NOFOLLOW and O_NONBLOCK keep the open from following
    // a link or waiting should the name change in between.
    struct stat named;
    if (::lstat(path.c_str(), &named) == 0) {
      if (const std::optional<NotALock> what = Unfit(named)) return LockTry::Refused(*what);
    }
    const int fd = Retried([&] {
      return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    });
    if (fd < 0) {
      if (errno == ELOOP) return LockTry::Refused(NotALock::kSymbolicLink);
      if (errno == EISDIR) return LockTry::Refused(NotALock::kFolder);
      if (errno == ENXIO) return LockTry::Refused(NotALock::kFifo);
      return LockTry::Failed(errno);
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
      const int error = errno;
      ::close(fd);
      return LockTry::Failed(error);
    }
    if (const std::optional<NotALock> what = Unfit(opened)) {
      ::close(fd);
      return LockTry::Refused(*what);
    }
    if (Retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
      const int error = errno;
      const LockTry busy =
          error == EWOULDBLOCK ? LockTry::Busy(HolderOf(fd)) : LockTry::Failed(error);
      ::close(fd);
      return busy;
    }
    // The name still leads to the file locked: else its holder removed it
    // between this run's open and its lock.
    struct stat now;
    if (::lstat(path.c_str(), &now) != 0 || now.st_dev != opened.st_dev ||
        now.st_ino != opened.st_ino) {
      ::close(fd);
      continue;
    }
    if (now.st_nlink > 1) {
      // Another name shares the file (a hard-link backup, or a link made
      // on purpose): its content is not written. Nobody holds its lock, so
      // this name is let go and made afresh; the other keeps its bytes.
      ::unlink(path.c_str());
      ::close(fd);
      continue;
    }
    // The number is only for a waiting run's message: a full disk here does
    // not stop the update.
    const std::string text = std::to_string(process) + "\n";
    if (::ftruncate(fd, 0) == 0) {
      [[maybe_unused]] const ssize_t written =
          Retried([&] { return ::pwrite(fd, text.data(), text.size(), 0); });
    }
    handle_ = fd;
    path_ = path;
    return LockTry::Taken();
  }
  // The name changed under this run every time: another run is busy with it.
  return LockTry::Busy(0);
}

void UpdateLock::Release() {
  if (!Held()) return;
  ::unlink(path_.c_str());
  ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
}
