// Streams on POSIX: read and write on descriptors, a wait that also wakes
// for a signal (the self-pipe).
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "shell/base/signals.h"
#include "shell/base/stream_io.h"

// Reading waits in poll on the input and the signal pipe together, then makes at most one read, so
// a signal ends a blocking wait with kNothingYet and the caller can look at it. Writing loops
// until the bytes are gone.
StreamRead ReadStream(StreamHandle stream, bool wait, char* buffer, size_t size, size_t& count) {
  const int fd = static_cast<int>(stream);
  pollfd ready[2] = {{fd, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  if (poll(ready, SignalWakeFd() >= 0 ? 2 : 1, wait ? -1 : 0) <= 0) return StreamRead::kNothingYet;
  if (ready[1].revents != 0) {
    DrainSignalWake();
    // With input there as well, the read goes ahead: the signal does not hold the bytes back.
    if (ready[0].revents == 0) return StreamRead::kNothingYet;
  }
  const ssize_t n = ::read(fd, buffer, size);
  if (n > 0) {
    count = static_cast<size_t>(n);
    return StreamRead::kBytes;
  }
  if (n < 0 && errno == EINTR) return StreamRead::kNothingYet;
  return StreamRead::kEnded;
}

bool WriteStream(StreamHandle stream, std::string_view bytes) {
  const int fd = static_cast<int>(stream);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}
