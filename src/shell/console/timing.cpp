// ClockSeconds and TimedPause.
#include "shell/console/timing.h"

#include <cstdint>

#include "shell/base/signals.h"
#include "shell/console/console.h"
#include "textconv/extended.h"

float ClockSeconds(Clock& clock) {
  const CivilTime now = clock.Now();
  const std::int32_t hundredths =
      ((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths;
  // The integer part is exact in any precision; one rounding, to single.
  return static_cast<float>(static_cast<Extended>(hundredths) / 100);
}

void TimedPause(Console& console, Clock& clock, float seconds) {
  console.Present();
  const float start = ClockSeconds(clock);
  const float target = start + seconds;
  // The clock restarts from 0 at midnight: readings after the turn count on
  // from the day's end, so the wait still lasts about `seconds`. Only a drop
  // of more than half a day is the turn; a clock set back a little is not.
  constexpr double kSecondsPerDay = 86400.0;
  double day_offset = 0.0;
  float previous = start;
  for (;;) {
    const float reading = ClockSeconds(clock);
    if (reading < previous - kSecondsPerDay / 2) day_offset += kSecondsPerDay;
    previous = reading;
    if (static_cast<double>(reading) + day_offset >= static_cast<double>(target)) return;
    CheckTerminationSignal();
    clock.Sleep(1);
  }
}
