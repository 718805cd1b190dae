// FakeClock: a Clock that moves only when told. Sleep and Advance move it
// forward, rolling seconds, minutes, hours and the date over properly.
#pragma once

#include <cstdint>

#include "textconv/clock.h"

class FakeClock final : public Clock {
 public:
  // 1 January 2024, 12:00:00.00 unless told otherwise.
  FakeClock();
  explicit FakeClock(const CivilTime& start);

  CivilTime Now() override;
  // Advances by `milliseconds` (nothing for zero or less) and counts the call.
  void Sleep(int milliseconds) override;
  // The fake time itself, in microseconds: moves only with it, and is no
  // reading (it neither counts nor advances the clock).
  std::int64_t Microseconds() override;

  // Sets the time; the sub-hundredth part starts at zero.
  void Set(const CivilTime& time);
  // Moves by `milliseconds`, backwards too when negative.
  void Advance(std::int64_t milliseconds);
  // Every Now() after this advances the clock by `milliseconds` once it has
  // read it: for code that polls the time in a loop without sleeping.
  void SetAdvancePerReading(int milliseconds) { advance_per_reading_ = milliseconds; }

  int sleep_calls() const { return sleep_calls_; }
  std::int64_t slept_milliseconds() const { return slept_milliseconds_; }
  int readings() const { return readings_; }

 private:
  std::int64_t days_ = 0;          // days from 1970-01-01
  std::int64_t millisecond_ = 0;   // of the day, 0..86399999
  int advance_per_reading_ = 0;
  int sleep_calls_ = 0;
  std::int64_t slept_milliseconds_ = 0;
  int readings_ = 0;
};
