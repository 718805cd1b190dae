/*
 * Keeps a fake time as a count of days from 1970-01-01 and the milliseconds of that day, and moves
 * it only on request. Set, Sleep and the optional step after a reading go through Advance, which
 * carries milliseconds over into days. Now() turns the pair back into a calendar date and counts
 * the reading, while Microseconds() changes nothing.
 */
#include "fake_clock.h"

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Proleptic Gregorian days from 1970-01-01 and back (H. Hinnant's
// algorithms), kept here so the fake does not lean on the code it tests.
std::int64_t DaysFromCivil(int year, int month, int day) {
  // Years start in March here, which puts the leap day last. For 1 January 2024, y is 2023, era 5,
  // yoe 23 and doy 306, giving day 19723.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t days, CivilTime& t) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int doe = static_cast<int>(days - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  t.day = doy - (153 * mp + 2) / 5 + 1;
  t.month = mp + (mp < 10 ? 3 : -9);
  t.year = static_cast<int>(yoe + era * 400) + (t.month <= 2 ? 1 : 0);
}

}  // namespace

FakeClock::FakeClock() : FakeClock(CivilTime{2024, 1, 1, 12, 0, 0, 0}) {}

FakeClock::FakeClock(const CivilTime& start) { Set(start); }

void FakeClock::Set(const CivilTime& time) {
  days_ = DaysFromCivil(time.year, time.month, time.day);
  millisecond_ = 0;
  Advance(((static_cast<std::int64_t>(time.hour) * 60 + time.minute) * 60 + time.second) * 1000 +
          time.hundredths * 10);
}

void FakeClock::Advance(std::int64_t milliseconds) {
  std::int64_t total = millisecond_ + milliseconds;
  std::int64_t day_shift = total / kMillisecondsPerDay;
  total %= kMillisecondsPerDay;
  // Division truncates toward zero, so going back leaves a negative rest: -1 from midnight becomes
  // 86399999 of the day before.
  if (total < 0) {
    total += kMillisecondsPerDay;
    --day_shift;
  }
  days_ += day_shift;
  millisecond_ = total;
}

std::int64_t FakeClock::Microseconds() {
  return (days_ * kMillisecondsPerDay + millisecond_) * 1000;
}

CivilTime FakeClock::Now() {
  CivilTime t;
  CivilFromDays(days_, t);
  std::int64_t ms = millisecond_;
  t.hour = static_cast<int>(ms / 3'600'000);
  ms %= 3'600'000;
  t.minute = static_cast<int>(ms / 60'000);
  ms %= 60'000;
  t.second = static_cast<int>(ms / 1000);
  t.hundredths = static_cast<int>(ms % 1000 / 10);
  ++readings_;
  if (advance_per_reading_ != 0) Advance(advance_per_reading_);
  return t;
}

void FakeClock::Sleep(int milliseconds) {
  ++sleep_calls_;
  if (milliseconds <= 0) return;
  slept_milliseconds_ += milliseconds;
  Advance(milliseconds);
}
