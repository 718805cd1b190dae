// One write(2) loop for the benchmark tools: retries EINTR and short writes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// False when the descriptor refuses the rest (errno says why).
inline bool WriteWhole(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
