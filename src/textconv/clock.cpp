// The part of the host clock that every platform shares: the steady count
// for measuring, which the standard library gives everywhere.
#include "textconv/clock.h"

#include <chrono>

std::int64_t SystemClock::Microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
