// The host clock on Windows: GetLocalTime gives the local date and time of
// one instant, milliseconds included.
#include "textconv/clock.h"

#include <windows.h>

CivilTime SystemClock::Now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  CivilTime t;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.hour = local.wHour;
  t.minute = local.wMinute;
  t.second = local.wSecond < 59 ? local.wSecond : 59;
  t.hundredths = local.wMilliseconds / 10;
  return t;
}

void SystemClock::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  ::Sleep(static_cast<DWORD>(milliseconds));
}
