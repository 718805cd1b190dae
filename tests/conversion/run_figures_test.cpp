// The figures of a run as texts: durations, rates, the progress row and the
// summary line, from counts and microseconds given as a fake clock would.
#include "conversion/run_figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(RunFigures, DurationText) {
  struct Row {
    std::int64_t microseconds;
    const char* text;
  } rows[] = {
      {0, "0.0 s"},
      {49'999, "0.0 s"},
      {50'000, "0.1 s"},  // to nearest tenth
      {400'000, "0.4 s"},
      {12'345'678, "12.3 s"},
      {59'949'999, "59.9 s"},
      {60'000'000, "1:00"},
      {65'900'000, "1:05"},  // whole seconds from a minute on, cut
      {3'599'999'999, "59:59"},
      {3'600'000'000, "1:00:00"},
      {3'725'000'000, "1:02:05"},
      {-5, "0.0 s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.microseconds);
    EXPECT_EQ(DurationText(row.microseconds), row.text);
  }
}

TEST(RunFigures, RateText) {
  struct Row {
    std::int64_t files, microseconds;
    const char* text;
  } rows[] = {
      {0, 1'000'000, "0.0 files/s"},
      {3, 400'000, "7.5 files/s"},
      {1, 3'000'000, "0.3 files/s"},
      {999, 10'000'000, "99.9 files/s"},
      {1000, 10'000'000, "100 files/s"},
      {1'500'000, 49'651'000, "30211 files/s"},
      {5, 0, ""},  // no time has passed: no rate
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.files) + " in " + std::to_string(row.microseconds));
    EXPECT_EQ(RateText(row.files, row.microseconds), row.text);
  }
}

TEST(RunFigures, ProgressText) {
  struct Row {
    std::int64_t done, total, files, microseconds;
    const char* text;
  } rows[] = {
      // At the start: no time, so no rate and no time left.
      {0, 9, 0, 0, "0 of 9 records    0.0 %"},
      // Nor before a second of work: the first file after 3 ms is no pace.
      {1, 200'000, 1, 3'000, "     1 of 200000 records    0.0 %"},
      {3, 9, 3, 300'000, "3 of 9 records   33.3 %"},
      {9, 9, 9, 999'999, "9 of 9 records  100.0 %"},
      {3, 9, 3, 1'000'000, "3 of 9 records   33.3 %   3.0 files/s   0:02 left"},
      {9, 9, 9, 3'000'000, "9 of 9 records  100.0 %   3.0 files/s   0:00 left"},
      // Done is aligned to the total's width; the share is rounded down.
      {1234, 1'500'000, 1234, 41'000'000,
       "   1234 of 1500000 records    0.0 %   30.1 files/s   13:49:57 left"},
      {1'499'999, 1'500'000, 1'499'999, 49'651'000,
       "1499999 of 1500000 records   99.9 %   30211 files/s   0:01 left"},
      // Records passed over count as done, not as files.
      {100, 200, 10, 1'000'000, "100 of 200 records   50.0 %   10.0 files/s   0:01 left"},
      // A run of no records.
      {0, 0, 0, 0, "0 of 0 records  100.0 %"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ProgressText(row.done, row.total, row.files, row.microseconds), row.text);
  }
}

TEST(RunFigures, SummaryText) {
  struct Row {
    std::int64_t files, microseconds;
    const char* ending;
    const char* text;
  } rows[] = {
      {3, 1'200'000, "to record 3", "3 files written in 1.2 s, 2.5 files/s, to record 3"},
      {1, 2'000'000, "stopped at record 1", "1 file written in 2.0 s, 0.5 files/s, stopped at record 1"},
      {0, 1'000'000, "to the end of the file",
       "0 files written in 1.0 s, 0.0 files/s, to the end of the file"},
      // Less than a second is too short to give a rate.
      {1, 325, "stopped at record 1", "1 file written in 0.0 s, stopped at record 1"},
      {3, 400'000, "to record 3", "3 files written in 0.4 s, to record 3"},
      {9, 999'999, "to the end of the file", "9 files written in 1.0 s, to the end of the file"},
      {9, 0, "to the end of the file", "9 files written in 0.0 s, to the end of the file"},
      {1'500'000, 3'725'000'000, "to the end of the file",
       "1500000 files written in 1:02:05, 403 files/s, to the end of the file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(SummaryText(row.files, row.microseconds, row.ending), row.text);
  }
}

}  // namespace
