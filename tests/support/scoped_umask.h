// ScopedUmask: the process's umask for one test, the old one given back
// however the test ends (a failed ASSERT included). POSIX only.
#pragma once

#include <sys/stat.h>

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};
