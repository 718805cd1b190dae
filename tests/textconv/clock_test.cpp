#include "textconv/clock.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <chrono>
#include <csignal>
#include <ctime>

#include "support/fake_clock.h"

namespace {

TEST(FakeClock, AdvancesWithRolloverOfEveryField) {
  struct Row {
    CivilTime start;
    long long milliseconds;
    CivilTime expected;
  } rows[] = {
      {{2024, 1, 1, 12, 0, 0, 0}, 10, {2024, 1, 1, 12, 0, 0, 1}},
      {{2024, 1, 1, 12, 0, 0, 99}, 10, {2024, 1, 1, 12, 0, 1, 0}},
      {{2024, 1, 1, 12, 0, 59, 50}, 500, {2024, 1, 1, 12, 1, 0, 0}},
      {{2024, 1, 1, 12, 59, 59, 0}, 1000, {2024, 1, 1, 13, 0, 0, 0}},
      {{2024, 1, 1, 23, 59, 59, 99}, 10, {2024, 1, 2, 0, 0, 0, 0}},
      {{2024, 1, 31, 23, 59, 59, 0}, 1000, {2024, 2, 1, 0, 0, 0, 0}},
      {{2024, 2, 28, 23, 0, 0, 0}, 3'600'000, {2024, 2, 29, 0, 0, 0, 0}},
      {{2023, 2, 28, 23, 0, 0, 0}, 3'600'000, {2023, 3, 1, 0, 0, 0, 0}},
      {{1900, 2, 28, 23, 0, 0, 0}, 3'600'000, {1900, 3, 1, 0, 0, 0, 0}},
      {{2078, 12, 31, 23, 59, 59, 0}, 1000, {2079, 1, 1, 0, 0, 0, 0}},
      {{2024, 1, 1, 0, 0, 0, 0}, 40LL * 86'400'000, {2024, 2, 10, 0, 0, 0, 0}},
      {{2024, 1, 1, 0, 0, 0, 0}, -10, {2023, 12, 31, 23, 59, 59, 99}},
      // Milliseconds below a hundredth add up without showing.
      {{2024, 1, 1, 12, 0, 0, 0}, 9, {2024, 1, 1, 12, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.milliseconds);
    FakeClock clock(row.start);
    clock.Advance(row.milliseconds);
    EXPECT_EQ(clock.Now(), row.expected);
  }
}

TEST(FakeClock, SleepMovesTheClockAndIsCounted) {
  FakeClock clock(CivilTime{2024, 1, 1, 23, 59, 59, 0});
  clock.Sleep(400);
  clock.Sleep(0);
  clock.Sleep(605);
  EXPECT_EQ(clock.Now(), (CivilTime{2024, 1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(clock.sleep_calls(), 3);
  EXPECT_EQ(clock.slept_milliseconds(), 1005);
  // Nine one-millisecond sleeps and one more make a hundredth.
  for (int i = 0; i < 10; ++i) clock.Sleep(1);
  EXPECT_EQ(clock.Now().hundredths, 1);
}

TEST(FakeClock, AdvancesPerReadingWhenAsked) {
  FakeClock clock(CivilTime{2024, 1, 1, 12, 0, 0, 0});
  clock.SetAdvancePerReading(250);
  EXPECT_EQ(clock.Now().hundredths, 0);
  EXPECT_EQ(clock.Now().hundredths, 25);
  EXPECT_EQ(clock.Now().hundredths, 50);
  EXPECT_EQ(clock.readings(), 3);
  clock.Set(CivilTime{2000, 6, 15, 8, 30, 0, 0});
  EXPECT_EQ(clock.Now(), (CivilTime{2000, 6, 15, 8, 30, 0, 0}));
}

std::time_t PreciseSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

TEST(SystemClock, NowIsTheLocalTimeOfThisInstant) {
  SystemClock clock;
  // The reading lies between two readings of the same clock it reads;
  // whichever second it fell in, its fields are that second's local time.
  // Not time(): glibc serves it from the coarse clock, which can still show
  // the last second for a few milliseconds after the precise one moved on.
  const std::time_t before = PreciseSeconds();
  const CivilTime now = clock.Now();
  const std::time_t after = PreciseSeconds();
  bool matched = false;
  for (std::time_t t = before; t <= after; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    const CivilTime expected{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min,         local.tm_sec,     now.hundredths};
    matched = matched || now == expected;
  }
  EXPECT_TRUE(matched);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
}

volatile std::sig_atomic_t alarms = 0;
void CountAlarm(int) { alarms = alarms + 1; }

// A signal that lands during the pause cuts nanosleep short; the pause
// still lasts its whole time, because the rest is slept again. The lower
// bound holds whatever the machine's load (nanosleep never wakes early).
TEST(SystemClock, SleepLastsItsWholeTimeThroughASignal) {
  struct sigaction action {}, previous{};
  action.sa_handler = CountAlarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the sleep sees EINTR
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  alarms = 0;
  itimerval timer{};
  timer.it_value.tv_usec = 10'000;
  ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

  SystemClock clock;
  const auto start = std::chrono::steady_clock::now();
  clock.Sleep(200);
  const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  sigaction(SIGALRM, &previous, nullptr);

  EXPECT_EQ(alarms, 1) << "the alarm did not land during the sleep";
  EXPECT_GE(slept.count(), 200);
}

}  // namespace
