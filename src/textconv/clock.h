// Clock seam: the system's local date and time with hundredths, and a sleep
// that a fake clock turns into moving its time forward.
#pragma once

#include <cstdint>

struct CivilTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  bool operator==(const CivilTime&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Date and time of day from one reading of the clock, local time.
  virtual CivilTime Now() = 0;
  // Lets about `milliseconds` pass (a fake clock just advances).
  virtual void Sleep(int milliseconds) = 0;
  // A count of microseconds for telling how long something took: it never
  // steps back, whatever the date and time do (a fake clock's moves with it).
  virtual std::int64_t Microseconds() = 0;
};

// Clock::Microseconds in seconds: for elapsed times, rates and redraws.
inline double SteadySeconds(Clock& clock) {
  return static_cast<double>(clock.Microseconds()) / 1e6;
}

// The host clock: clock_gettime(CLOCK_REALTIME) and localtime_r with the
// time-zone rules read once (clock_posix.cpp), GetLocalTime on Windows.
class SystemClock final : public Clock {
 public:
  CivilTime Now() override;
  void Sleep(int milliseconds) override;
  // std::chrono::steady_clock, the same on every platform (clock.cpp).
  std::int64_t Microseconds() override;
};
