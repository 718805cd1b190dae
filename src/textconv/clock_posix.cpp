// The host clock: one clock_gettime reading broken down into local time, so
// the date and the time of day belong to the same instant.
#include "textconv/clock.h"

#include <cerrno>
#include <ctime>

namespace {

// localtime_r does not promise to read the time-zone rules itself; tzset
// once, so that every reading costs no file access (localtime would re-read
// the zone file on each call when TZ is unset).
void ReadTimeZoneOnce() {
  static const bool ready = [] {
    tzset();
    return true;
  }();
  (void)ready;
}

}  // namespace

CivilTime SystemClock::Now() {
  ReadTimeZoneOnce();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  CivilTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // A leap second (tm_sec 60) shows as the last second of its minute.
  t.second = local.tm_sec < 59 ? local.tm_sec : 59;
  t.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return t;
}

void SystemClock::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000L};
  // A signal cuts the sleep short; the rest is slept again.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
