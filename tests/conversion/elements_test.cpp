/*
 * Checks how a catalogue record becomes orbital elements: the day count, the splitting of the
 * epoch text and the full computation. The WorkedExample record feeds the last two tests, first
 * unchanged for exact results, then with only its semimajor axis replaced to provoke failures.
 * Values are compared with exact equality, so a calculation that rounds differently in its last
 * bit fails here.
 */
#include "conversion/elements.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/conversion_fixtures.h"
#include "support/expect_raises.h"
#include "textconv/error_code.h"

namespace {

using conversion_fixtures::Text;

// The worked example: Ceres with its 1999 elements.
AsteroidRecord WorkedExample() {
  AsteroidRecord record;
  record.AsteroidNumber = 1;
  record.AsteroidName = Text<18>("Ceres");
  record.SemimajorAxis = 2.7675;
  record.Eccentricity = 0.0780123;
  record.Inclination = 10.5834;
  record.ArgPerihelion = 73.923;
  record.AscendingNode = 80.4889;
  record.MeanAnomaly = 287.2345;
  record.AbsMagnitude = 3.34f;
  record.SlopeParameter = 0.12f;
  record.Epoch = Text<8>("19990205");
  return record;
}

TEST(DayNumber, CountsDaysFrom1900January0Point5) {
  struct Row {
    std::int16_t year, month, day;
    float expected;
  } rows[] = {
      {2000, 1, 1, 36524.5f},     {1999, 2, 5, 36194.5f},     {1900, 1, 1, 0.5f},
      {1899, 12, 31, -0.5f},      {2000, 2, 29, 36583.5f},    {2000, 3, 1, 36584.5f},
      {2100, 3, 1, 73108.5f},     {1582, 10, 15, -115859.5f},
      // The Gregorian correction applies to the whole of 1582: the count
      // falls by 9 from 1581-12-31 to 1582-01-01.
      {1582, 10, 4, -115870.5f},  {1582, 1, 1, -116146.5f},   {1581, 12, 31, -116137.5f},
      // The year -1 is the year before year 1.
      {-1, 1, 1, -693962.5f},
      // A blank epoch: every part 0.
      {0, 0, 0, -693994.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.year) + "-" + std::to_string(row.month) + "-" +
                 std::to_string(row.day));
    // Exact comparison works because a float holds halves exactly below 2^23, and these counts
    // stay far under that.
    EXPECT_EQ(DayNumber(row.year, row.month, row.day), row.expected);
  }
}

TEST(DayNumber, SixteenBitMonthStepOverflows) {
  // m + 1 is 16-bit integer arithmetic.
  EXPECT_RAISES(DayNumber(2000, 32767, 1), ErrorCode::kOverflow);
  // The lowest 16-bit year still gives a count, where month 32767 overflows.
  EXPECT_EQ(DayNumber(-32768, 1, 1), -12662108.0f);  // -12662108.5 rounded to even
}

TEST(ComputeEpoch, SplitsTheEpochText) {
  struct Row {
    const char* epoch;
    EpochParts expected;
  } rows[] = {
      {"19990205", {1999, 2, 5, 36194.5f}},
      {"20260917", {2026, 9, 17, 46280.5f}},
      {"        ", {0, 0, 0, -693994.5f}},
      {"-0010101", {-1, 1, 1, -693962.5f}},
      // Malformed but numeric: the day-number steps run on it as it is.
      {"19991340", {1999, 13, 40, 36563.5f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.epoch);
    AsteroidRecord record;
    // Four characters of year, two of month, two of day: "-0010101" splits into -001, 01 and 01.
    // Month 13, day 40 of 1999 counts on from 2000-01-01: 36524.5 + 39 = 36563.5.
    record.Epoch = Text<8>(row.epoch);
    EXPECT_EQ(ComputeEpoch(record), row.expected);
  }
  AsteroidRecord zeros;  // a record read beyond the end of the file
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(ComputeEpoch(zeros), (EpochParts{0, 0, 0, -693994.5f}));
}

TEST(ComputeElements, WorkedExampleToTheLastBit) {
  const ElementSet set = ComputeElements(WorkedExample());
  EXPECT_EQ(set.epoch, (EpochParts{1999, 2, 5, 36194.5f}));
  EXPECT_EQ(set.EpochJD, 2451214.5);
  EXPECT_EQ(set.MeanMotion, 0x1.b66eadf163e1bp-3);        // 0.2140782918
  EXPECT_EQ(set.SincePerihelion, 0x1.4f6e7da8891e1p+10);   // 1341.726420
  // Epoch less the days since perihelion: 2451214.5 - 1341.726420 = 2449872.773580.
  EXPECT_EQ(set.PerihelionJD, 0x1.2b0e86304aeeep+21);     // 2449872.773580
  EXPECT_EQ(set.PerihelionDistance, 0x1.469adc3948c36p+1);  // 2.55160095975
  EXPECT_EQ(set.InclinationRadians, 0x1.7a4bf34235b5cp-3);  // 0.1847151761
  EXPECT_EQ(set.ArgPerihelionRadians, 0x1.4a4a87c595641p+0);  // 1.290199743
  EXPECT_EQ(set.AscendingNodeRadians, 0x1.67a0bb3c69243p+0);  // 1.404796316
  // Slope and magnitude share one number: 0.12 * 10000 + 3.34 = 1203.34, rounded to single.
  EXPECT_EQ(set.MagnitudeField, 0x1.2cd5c2p+10f);         // 1203.3399658203125
}

TEST(ComputeElements, SemimajorAxisFailures) {
  struct Row {
    const char* name;
    double axis;
    ErrorCode code;
  } rows[] = {
      {"zero axis: the power is 0 and the division fails", 0.0, ErrorCode::kDivisionByZero},
      {"negative axis: no fractional power", -2.5, ErrorCode::kIllegalFunctionCall},
      {"tiny axis: mean motion beyond double", 1e-300, ErrorCode::kOverflow},
      {"ordinary axis", 2.7675, ErrorCode::kNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy for each row, so only the axis differs; the ordinary axis shows that the rest
    // of the record raises nothing.
    AsteroidRecord record = WorkedExample();
    record.SemimajorAxis = row.axis;
    EXPECT_RAISES(ComputeElements(record), row.code);
  }
}

}  // namespace
