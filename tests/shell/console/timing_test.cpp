// ClockSeconds and TimedPause over a fake clock: no test waits.
#include "shell/console/timing.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/scripted_console.h"

namespace {

CivilTime At(int hour, int minute, int second, int hundredths) {
  return CivilTime{2024, 1, 1, hour, minute, second, hundredths};
}

TEST(ClockSeconds, SecondsSinceMidnightRoundedToSingle) {
  struct Row {
    CivilTime time;
    float seconds;
  };
  const Row rows[] = {
      {At(0, 0, 0, 0), 0x0p+0f},
      {At(0, 0, 0, 1), 0x1.47ae14p-7f},          // 0.01
      {At(13, 5, 7, 25), 0x1.70068p+15f},        // 47107.25
      {At(23, 59, 59, 99), 0x1.517ffep+16f},     // 86399.9921875
      {At(12, 0, 0, 10), 0x1.518034p+15f},       // 43200.1015625
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.time.hour) + ":" + std::to_string(row.time.minute) + ":" +
                 std::to_string(row.time.second) + "." + std::to_string(row.time.hundredths));
    FakeClock clock(row.time);
    EXPECT_EQ(ClockSeconds(clock), row.seconds);
  }
}

TEST(TimedPause, WaitsAboutTheGivenTimeThroughTheClock) {
  struct Row {
    const char* name;
    CivilTime start;
    float seconds;
  };
  const Row rows[] = {
      {"afternoon", At(14, 0, 0, 0), 2.0f},
      {"across midnight", At(23, 59, 59, 0), 2.0f},
      {"zero", At(10, 0, 0, 0), 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeClock clock(row.start);
    ScriptedConsole sc("k");
    TimedPause(sc.console(), clock, row.seconds);
    const auto slept = clock.slept_milliseconds();
    EXPECT_GE(slept, static_cast<long>(row.seconds * 1000) - 10);
    EXPECT_LE(slept, static_cast<long>(row.seconds * 1000) + 20);
    EXPECT_EQ(sc.WaitsShown(), 1);  // the screen is shown before the pause
    EXPECT_EQ(sc.KeysLeft(), 1u);    // typed keys stay typed ahead
  }
}

}  // namespace
