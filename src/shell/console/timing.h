// The clock as the program reads it: seconds since midnight with hundredths,
// and the pause that waits on it.
#pragma once

#include "textconv/clock.h"

class Console;

// (((h*60 + m)*60 + s)*100 + c) / 100, the quotient rounded to single:
// 13:05:07.25 -> 47107.25f. Restarts from 0 at midnight.
float ClockSeconds(Clock& clock);

// Shows the screen, then waits until ClockSeconds reaches start + seconds
// (formed once), sleeping 1 ms through the clock between readings. Keys
// typed meanwhile stay typed ahead. A wait across midnight still ends after
// about `seconds`.
void TimedPause(Console& console, Clock& clock, float seconds);
