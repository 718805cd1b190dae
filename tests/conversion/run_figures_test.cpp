// The figures of a run as texts: durations, rates, the progress row and
// line and the summary line, from counts and times given as a fake clock would.
#include "conversion/run_figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(RunFigures, DurationFromMicroseconds) {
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
    EXPECT_EQ(DurationFromMicroseconds(row.microseconds), row.text);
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

TEST(RunFigures, ProgressRow) {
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
    EXPECT_EQ(ProgressRow(row.done, row.total, row.files, row.microseconds), row.text);
  }
}

TEST(RunFigures, ProgressLine) {
  struct Row {
    std::uint64_t done;
    std::optional<std::uint64_t> total;
    std::uint64_t files;
    double elapsed;
    const char* text;
  };
  for (const Row& row : std::vector<Row>{
           {0, 1504216, 0, 0, "0 of 1504216 records (0%)"},
           // No rate and no time left before a second of work: the first
           // file after a few milliseconds gives hours left.
           {1, 200000, 1, 0.09, "1 of 200000 records (0%)"},
           {900, std::nullopt, 900, 0.999, "900 records"},
           {1000, 200000, 1000, 1.0, "1000 of 200000 records (0%), 1000 files/s, 3:19 left"},
           {0, 200000, 0, 1.5, "0 of 200000 records (0%), 0 files/s"},
           {123456, 1504216, 123456, 4.88,
            "123456 of 1504216 records (8%), 25298 files/s, 0:55 left"},
           {750000, 1500000, 700000, 30,
            "750000 of 1500000 records (50%), 23333 files/s, 0:30 left"},
           {1600000, 1500000, 10, 10, "1600000 of 1500000 records (100%), 1 files/s, 0:00 left"},
           {5000, std::nullopt, 4000, 2, "5000 records, 2000 files/s"},
           {10, 3600000, 10, 10, "10 of 3600000 records (0%), 1 files/s, 999:59:50 left"},
       }) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ProgressLine(row.done, row.total, row.files, row.elapsed), row.text);
  }
}

TEST(RunFigures, MegabytesText) {
  EXPECT_EQ(MegabytesText(0), "0.0 kB");
  EXPECT_EQ(MegabytesText(60100), "60.1 kB");
  EXPECT_EQ(MegabytesText(999949), "999.9 kB");
  EXPECT_EQ(MegabytesText(1e6), "1.0 MB");
  EXPECT_EQ(MegabytesText(112.4e6), "112.4 MB");
}

TEST(RunFigures, SecondsText) {
  EXPECT_EQ(SecondsText(5), "5 seconds");
  EXPECT_EQ(SecondsText(1), "1 second");
  EXPECT_EQ(SecondsText(90.5), "90.5 seconds");
  EXPECT_EQ(SecondsText(3600), "3600 seconds");
}

TEST(RunFigures, TransferProgressLine) {
  struct Row {
    std::int64_t done;
    std::optional<std::int64_t> total;
    std::int64_t received;
    double seconds;
    const char* text;
  };
  for (const Row& row : std::vector<Row>{
           {12'300'000, 112'400'000, 12'300'000, 8.2,
            "12.3 MB of 112.4 MB (10%), 1.5 MB/s, 1:07 left"},
           {12'300'000, std::nullopt, 12'300'000, 8.2, "12.3 MB, 1.5 MB/s"},
           // A resumed part: the rate counts this run's bytes alone.
           {100'000'000, 112'400'000, 1'000'000, 1, "100.0 MB of 112.4 MB (88%), 1.0 MB/s, 0:12 left"},
           {0, 112'400'000, 0, 0, "0.0 kB of 112.4 MB (0%), 0.0 kB/s"},
           {500, 0, 500, 1, "0.5 kB, 0.5 kB/s"},
       }) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(TransferProgressLine(row.done, row.total, row.received, row.seconds), row.text);
  }
}

TEST(RunFigures, ClockFromSeconds) {
  EXPECT_EQ(ClockFromSeconds(0), "0:00");
  EXPECT_EQ(ClockFromSeconds(7.4), "0:07");
  EXPECT_EQ(ClockFromSeconds(725), "12:05");
  EXPECT_EQ(ClockFromSeconds(3723), "1:02:03");
  EXPECT_EQ(ClockFromSeconds(-3), "0:00");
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
