/*
 * Checks the step from a parsed asteroid record to its orbital elements. Tables of cases drive
 * DayNumber, which counts days from a calendar date, ComputeEpoch, which splits the
 * eight-character epoch text and adds that count, and ComputeElements, which fills the whole
 * ElementSet. CheckOrbitValues is tested on a record together with the parts ComputeEpoch returns
 * for it. Expected numbers are compared without tolerance, so a change in rounding or in the order
 * of the arithmetic can fail a test even when the result stays close.
 */
#include "conversion/elements.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/conversion_fixtures.h"
#include "conversion/database.h"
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
  // Angles go in as degrees and come out of ComputeElements as radians: 10.5834 becomes
  // 0.18471518.
  record.Inclination = 10.5834;
  record.ArgPerihelion = 73.923;
  record.AscendingNode = 80.4889;
  record.MeanAnomaly = 287.2345;
  record.AbsMagnitude = 3.34f;
  record.SlopeParameter = 0.12f;
  record.Epoch = Text<8>("19990205");
  return record;
}

// Zero lies at noon on 1899-12-31, so a date, taken at its midnight, ends in .5. Counts in this
// table stay below 2^23, where a float still holds halves exactly.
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
    EXPECT_EQ(DayNumber(row.year, row.month, row.day), row.expected);
  }
}

TEST(DayNumber, SixteenBitMonthStepOverflows) {
  // m + 1 is 16-bit integer arithmetic.
  EXPECT_RAISES(DayNumber(2000, 32767, 1), ErrorCode::kOverflow);
  // Between 2^23 and 2^24 neighbouring floats are 1 apart, so the half cannot be kept. The lowest
  // 16-bit year must still give a count and not raise.
  EXPECT_EQ(DayNumber(-32768, 1, 1), -12662108.0f);  // -12662108.5 rounded to even
}

TEST(ComputeEpoch, SplitsTheEpochText) {
  // In "-0010101" the sign takes one of the four year characters. In "19991340" month 13 of 1999
  // counts as January 2000, whose first day is 36524.5, and day 40 lies 39 days later, at 36563.5.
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
    record.Epoch = Text<8>(row.epoch);
    EXPECT_EQ(ComputeEpoch(record), row.expected);
  }
  // A default record must give the same parts as eight blanks, without raising.
  AsteroidRecord zeros;  // a record read beyond the end of the file
  EXPECT_EQ(ComputeEpoch(zeros), (EpochParts{0, 0, 0, -693994.5f}));
}

TEST(ComputeElements, WorkedExampleToTheLastBit) {
  const ElementSet set = ComputeElements(WorkedExample());
  EXPECT_EQ(set.epoch, (EpochParts{1999, 2, 5, 36194.5f}));
  // The day number moved to the Julian Date scale: 36194.5 + 2415020 = 2451214.5.
  EXPECT_EQ(set.EpochJD, 2451214.5);
  // The time values build on each other: mean anomaly 287.2345 / 0.2140782918 gives 1341.72642
  // days since perihelion, and 2451214.5 - 1341.72642 gives 2449872.77358. Hexadecimal literals
  // state each double exactly.
  EXPECT_EQ(set.MeanMotion, 0x1.b66eadf163e1bp-3);        // 0.2140782918
  EXPECT_EQ(set.SincePerihelion, 0x1.4f6e7da8891e1p+10);   // 1341.726420
  EXPECT_EQ(set.PerihelionJD, 0x1.2b0e86304aeeep+21);     // 2449872.773580
  // Semimajor axis times (1 - eccentricity): 2.7675 * 0.9219877 = 2.551601.
  EXPECT_EQ(set.PerihelionDistance, 0x1.469adc3948c36p+1);  // 2.55160095975
  EXPECT_EQ(set.InclinationRadians, 0x1.7a4bf34235b5cp-3);  // 0.1847151761
  EXPECT_EQ(set.ArgPerihelionRadians, 0x1.4a4a87c595641p+0);  // 1.290199743
  EXPECT_EQ(set.AscendingNodeRadians, 0x1.67a0bb3c69243p+0);  // 1.404796316
  // Both magnitude inputs share this one number, in agreement with 0.12 * 10000 + 3.34 = 1203.34;
  // the digits shown are the nearest float.
  EXPECT_EQ(set.MagnitudeField, 0x1.2cd5c2p+10f);         // 1203.3399658203125
}

// Mean motion varies as the axis to the power -1.5, so an axis of 1e-300 would need about 1e450,
// far above the largest double. Each bad axis must keep its own error code, and the ordinary row
// shows that the rest of the record raises nothing.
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
    AsteroidRecord record = WorkedExample();
    record.SemimajorAxis = row.axis;
    EXPECT_RAISES(ComputeElements(record), row.code);
  }
}

// Values no orbit can have are refused with the field named, the bounds
// themselves accepted; a semimajor axis of 0 keeps its own error.
TEST(CheckOrbitValues, RefusesWhatNoOrbitCanHave) {
  struct Row {
    const char* name;
    // Captureless lambdas convert to this plain function pointer. Each row changes a fresh worked
    // example, so a single field is at fault and the message must name it.
    void (*change)(AsteroidRecord&);
    std::string message;  // "" accepted
  } rows[] = {
      {"the worked example", [](AsteroidRecord&) {}, ""},
      {"e 0, a circle", [](AsteroidRecord& r) { r.Eccentricity = 0; }, ""},
      {"e 1.5", [](AsteroidRecord& r) { r.Eccentricity = 1.5; },
       "eccentricity 1.5 is not from 0 to below 1"},
      {"e 1, a parabola", [](AsteroidRecord& r) { r.Eccentricity = 1; },
       "eccentricity 1 is not from 0 to below 1"},
      {"e -0.1", [](AsteroidRecord& r) { r.Eccentricity = -0.1; },
       "eccentricity -0.1 is not from 0 to below 1"},
      {"i 180", [](AsteroidRecord& r) { r.Inclination = 180; }, ""},
      {"i 180.5", [](AsteroidRecord& r) { r.Inclination = 180.5; },
       "inclination 180.5 is not from 0 to 180 degrees"},
      {"i -1", [](AsteroidRecord& r) { r.Inclination = -1; },
       "inclination -1 is not from 0 to 180 degrees"},
      {"M 360", [](AsteroidRecord& r) { r.MeanAnomaly = 360; }, ""},
      {"M 361", [](AsteroidRecord& r) { r.MeanAnomaly = 361; },
       "mean anomaly 361 is not from 0 to 360 degrees"},
      {"w -5", [](AsteroidRecord& r) { r.ArgPerihelion = -5; },
       "argument of perihelion -5 is not from 0 to 360 degrees"},
      {"node 400", [](AsteroidRecord& r) { r.AscendingNode = 400; },
       "ascending node 400 is not from 0 to 360 degrees"},
      {"month 13", [](AsteroidRecord& r) { r.Epoch = Text<8>("19991305"); },
       "epoch month 13 does not exist"},
      {"month 0", [](AsteroidRecord& r) { r.Epoch = Text<8>("19990005"); },
       "epoch month 0 does not exist"},
      {"day 32", [](AsteroidRecord& r) { r.Epoch = Text<8>("19990132"); },
       "epoch day 32 of month 1 of 1999 does not exist"},
      {"30 February", [](AsteroidRecord& r) { r.Epoch = Text<8>("20000230"); },
       "epoch day 30 of month 2 of 2000 does not exist"},
      {"29 February 2000", [](AsteroidRecord& r) { r.Epoch = Text<8>("20000229"); }, ""},
      {"29 February 1900", [](AsteroidRecord& r) { r.Epoch = Text<8>("19000229"); },
       "epoch day 29 of month 2 of 1900 does not exist"},
      {"29 February 1500, a Julian leap year",
       [](AsteroidRecord& r) { r.Epoch = Text<8>("15000229"); }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AsteroidRecord record = WorkedExample();
    row.change(record);
    try {
      // ComputeEpoch passes a month 13 on without judging it, so the refusal has to come from
      // CheckOrbitValues. A normal return is right only for a row with an empty message; a refusal
      // lands in the handler, where its detail is compared.
      CheckOrbitValues(record, ComputeEpoch(record));
      EXPECT_EQ(row.message, "");
    } catch (const RaisedError& refused) {
      EXPECT_EQ(refused.code, ErrorCode::kIllegalFunctionCall);
      EXPECT_EQ(refused.detail, row.message);
    }
    if (!row.message.empty()) {
      // The number 5 is kIllegalFunctionCall. ComputeElements has to refuse the same record by
      // itself, so a caller that never calls CheckOrbitValues still gets no elements.
      EXPECT_RAISES(ComputeElements(record), 5);
    }
  }
  // The zero-filled record past the end: its own division by zero first.
  AsteroidRecord zero;
  // Month 0 and eccentricity 1.5 would each be refused, yet the axis of 0 must be reported before
  // either.
  zero.Epoch = Text<8>("00000000");
  zero.Eccentricity = 1.5;
  EXPECT_RAISES(ComputeElements(zero), ErrorCode::kDivisionByZero);
}

// No published orbit is refused.
TEST(CheckOrbitValues, AcceptsEveryRealRecord) {
  // With no lines the loop below would pass without checking anything.
  ASSERT_FALSE(conversion_fixtures::RealLines().empty());
  for (const std::string& line : conversion_fixtures::RealLines()) {
    SCOPED_TRACE(line.substr(0, 30));
    const AsteroidRecord record = ParseRecord(conversion_fixtures::BufferOf(line));
    EXPECT_RAISES(CheckOrbitValues(record, ComputeEpoch(record)), ErrorCode::kNone);
  }
}

}  // namespace
