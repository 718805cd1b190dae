/*
 * Checks both directions between civil times and date serials, where day 0 is 30 December 1899 and
 * the fraction is the time of day. Fixed tables pin the texts, the serials and the limits, 1753 to
 * 2078; a sweep then sends each second of four days through DateSerialOf and FormatDateTime and
 * expects the same second back. The current time comes from a FakeClock, so those results do not
 * depend on when the tests run.
 */
#include "textconv/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/expect_raises.h"
#include "support/fake_clock.h"
#include "textconv/error_code.h"

namespace {

const CountrySettings kDefaults{};
// Holds both readings of the letter m: "mmm" is the short month name, and "mm" after "hh" is the
// minute.
constexpr const char* kStamp = "DD-mmm-YYYY hh:mm:ss";

// The check sits on one line for its callers, so they set a SCOPED_TRACE to tell which serial or
// picture failed.
void ExpectIllegalFunctionCall(DateSerial serial, const char* picture) {
  EXPECT_RAISES(FormatDateTime(serial, picture, kDefaults), ErrorCode::kIllegalFunctionCall);
}

// In 36196.58552083333 the fraction times 86400 is just under 50589 seconds, which rounds to 14
// hours (50400), 3 minutes (180) and 9 seconds. Cutting instead of rounding would show 14:03:08.
TEST(FormatDateTime, StampPicture) {
  struct Row {
    DateSerial serial;
    const char* expected;
  } rows[] = {
      {36196.58552083333, "05-Feb-1999 14:03:09"},
      {36526, "01-Jan-2000 00:00:00"},
      {45351.37855324074, "29-Feb-2024 09:05:07"},
      {61.271006944444444, "01-Mar-1900 06:30:15"},
      {0.5, "30-Dec-1899 12:00:00"},
      {65380.99998842592, "31-Dec-2078 23:59:59"},
      {-53688, "01-Jan-1753 00:00:00"},
      // Serial 60 is the last day of February: 1900 has no 29 February.
      {60, "28-Feb-1900 00:00:00"},
      {1, "31-Dec-1899 00:00:00"},
      {2, "01-Jan-1900 00:00:00"},
      // A negative serial counts days back; its fraction is still the time.
      {-1.25, "29-Dec-1899 06:00:00"},
      {-0.75, "30-Dec-1899 18:00:00"},
      // To the nearest second, halves up, rolling into the next day.
      {36526 + 0.4 / 86400, "01-Jan-2000 00:00:00"},
      {36526 + 0.6 / 86400, "01-Jan-2000 00:00:01"},
      {36526 - 0.5 / 86400, "01-Jan-2000 00:00:00"},
      {36525.999999, "01-Jan-2000 00:00:00"},
      {43465.99998842592, "31-Dec-2018 23:59:59"},
      {36342.5, "01-Jul-1999 12:00:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(FormatDateTime(row.serial, kStamp, kDefaults), row.expected);
  }
}

// The country's text replaces the ":" of the picture. Two characters fit; of "abc" the first two
// are written.
TEST(FormatDateTime, TimeSeparatorFromTheCountry) {
  CountrySettings finnish;
  finnish.time_separator = ".";
  EXPECT_EQ(FormatDateTime(36196.58552083333, kStamp, finnish), "05-Feb-1999 14.03.09");
  CountrySettings two;
  two.time_separator = "h ";
  EXPECT_EQ(FormatDateTime(36196.58552083333, "hh:mm", two), "14h 03");
  CountrySettings long_one;
  long_one.time_separator = "abc";
  EXPECT_EQ(FormatDateTime(36196.58552083333, "hh:mm", long_one), "14ab03");
}

// Case matters for recognising a token but not for its output: "MMM" still gives "Jul", not "JUL".
TEST(FormatDateTime, TokensInEitherCase) {
  const DateSerial july = 36357.58552083333;  // 16 July 1999, 14:03:09
  const char* pictures[] = {"DD-mmm-YYYY hh:mm:ss", "DD-MMM-YYYY HH:MM:SS",
                            "dd-mmm-yyyy hh:mm:ss", "dD-MmM-yYyY Hh:mM:sS"};
  for (const char* picture : pictures) {
    SCOPED_TRACE(picture);
    EXPECT_EQ(FormatDateTime(july, picture, kDefaults), "16-Jul-1999 14:03:09");
  }
}

// An hour token makes the next "mm" a minute, and that minute uses it up. A "mmm" in between does
// not ("hh mmm mm" gives "14 Feb 03"), and seconds do not start it, so "ss mm" shows the month.
TEST(FormatDateTime, MinuteOrMonth) {
  const DateSerial serial = 36196.58552083333;  // 5 February 1999, 14:03:09
  struct Row {
    const char* picture;
    const char* expected;
  } rows[] = {
      {"mm", "02"},
      {"hh mm", "14 03"},
      {"mm hh mm", "02 14 03"},
      // After the hour, with literals and other tokens between: the minute.
      {"hh-dd-yyyy mm", "14-05-1999 03"},
      // Once the minute is taken, the next run is the month again.
      {"hh:mm mm", "14:03 02"},
      {"hh mmm mm", "14 Feb 03"},
      {"mm/dd/yyyy", "02/05/1999"},
      {"ss mm", "09 02"},
      // The other tokens this formatter offers.
      {"d/m/yy h:m:s", "5/2/99 14:3:9"},
      {"mmmm d, yyyy", "February 5, 1999"},
      {"MMMM", "February"},
      {"[dd]", "[05]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture);
    EXPECT_EQ(FormatDateTime(serial, row.picture, kDefaults), row.expected);
  }
}

TEST(FormatDateTime, RaisesOutsideTheYearsAndForUnknownTokens) {
  const DateSerial outside[] = {-53689,    // 31 December 1752
                                65381,     // 1 January 2079
                                65380.999995,  // 23:59:59.57 rounds into 2079
                                1e300,     -1e300,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (const DateSerial serial : outside) {
    SCOPED_TRACE(serial);
    ExpectIllegalFunctionCall(serial, kStamp);
  }
  // Run lengths with no meaning for their letter. Serial 36526 is well inside the range, so the
  // picture alone causes the error.
  const char* pictures[] = {"ddd", "dddd", "y", "yyy", "yyyyy", "hhh", "sss", "mmmmm"};
  for (const char* picture : pictures) {
    SCOPED_TRACE(picture);
    ExpectIllegalFunctionCall(36526, picture);
  }
}

// One token letter in either case, a colon or a slash is enough, wherever it stands: "Yard" passes
// through its Y and d, while "abc" has none of them.
TEST(IsDateTimePicture, TokensColonOrSlash) {
  struct Row {
    const char* picture;
    bool expected;
  } rows[] = {
      {"DD-mmm-YYYY hh:mm:ss", true}, {"##.########", false}, {"0.#######", false},
      {"#####.#", false},             {"", false},            {"a:b", true},
      {"1/2", true},                  {"S", true},            {"abc", false},
      {"##E", false},                 {"Yard", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picture);
    EXPECT_EQ(IsDateTimePicture(row.picture), row.expected);
  }
}

// The hexadecimal literals fix the exact bits, and EXPECT_EQ allows no tolerance, so a different
// order of floating-point steps can fail here. For 29 December 1899, 06:00, the quarter day is
// subtracted from -1; adding it would give -0.75, which reads as 18:00 on the 30th.
TEST(DateSerialOf, CivilDatesAndTimes) {
  struct Row {
    CivilTime time;
    DateSerial expected;
  } rows[] = {
      {{1999, 2, 5, 14, 3, 9, 0}, 0x1.1ac92bc962fc9p+15},  // 36196.58552083333
      {{2000, 1, 1, 0, 0, 0, 0}, 36526},
      {{2024, 2, 29, 9, 5, 7, 0}, 0x1.624ec1d1baf99p+15},   // 45351.37855324074
      {{1900, 3, 1, 6, 30, 15, 0}, 0x1.ea2b05b05b05bp+5},   // 61.271006944444444
      {{1900, 3, 1, 0, 0, 0, 0}, 61},
      {{1899, 12, 30, 12, 0, 0, 0}, 0.5},
      {{2078, 12, 31, 23, 59, 59, 0}, 0x1.fec9fffe7ba37p+15},  // 65380.99998842592
      {{1753, 1, 1, 0, 0, 0, 0}, -53688},
      // Hundredths are dropped, never rounded.
      {{1999, 2, 5, 14, 3, 9, 99}, 0x1.1ac92bc962fc9p+15},
      // Before day 0 the time of day stays the fraction's magnitude.
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(DateSerialOf(row.time), row.expected);
  }
}

// The first two rows lie one second before and directly after the range. The other two have a
// valid year, so the month must be checked too.
TEST(DateSerialOf, RaisesOutsideTheYears) {
  const CivilTime outside[] = {{1752, 12, 31, 23, 59, 59, 0},
                               {2079, 1, 1, 0, 0, 0, 0},
                               {2000, 13, 1, 0, 0, 0, 0},
                               {2000, 0, 1, 0, 0, 0, 0}};
  for (const CivilTime& time : outside) {
    SCOPED_TRACE(time.year);
    EXPECT_RAISES(DateSerialOf(time), ErrorCode::kIllegalFunctionCall);
  }
}

TEST(DateSerialOf, EverySecondOfADayShowsExactlyItself) {
  // Each second of a day on the first, a middle and the last day of the
  // range, and a day before day 0, through the serial and back.
  const CivilTime days[] = {{1753, 1, 1}, {1899, 12, 29}, {1999, 2, 5}, {2078, 12, 31}};
  // Runs parallel to days: entry d of both arrays is the same date.
  const char* dates[] = {"01-Jan-1753", "29-Dec-1899", "05-Feb-1999", "31-Dec-2078"};
  int misses = 0;
  for (int d = 0; d < 4; ++d) {
    // The miss count is not reset between days, so five misses end the sweep for the remaining
    // days as well.
    for (int second_of_day = 0; second_of_day < 86400 && misses < 5; ++second_of_day) {
      CivilTime t = days[d];
      // Second 50589, for example, splits into hour 14, minute 843 % 60 = 3 and second 9.
      t.hour = second_of_day / 3600;
      t.minute = second_of_day / 60 % 60;
      t.second = second_of_day % 60;
      char expected[32];
      std::snprintf(expected, sizeof expected, "%s %02d:%02d:%02d", dates[d], t.hour, t.minute,
                    t.second);
      const std::string text = FormatDateTime(DateSerialOf(t), kStamp, kDefaults);
      if (text != expected) {
        ADD_FAILURE() << "got " << text << ", expected " << expected;
        ++misses;
      }
    }
  }
}

TEST(CurrentDateTime, ReadsTheClockOnce) {
  struct Row {
    CivilTime now;
    const char* expected;
  } rows[] = {
      {{1999, 2, 5, 14, 3, 9, 0}, "05-Feb-1999 14:03:09"},
      // 23:59:59.99 is still 23:59:59: no rounding into the next day.
      {{2023, 12, 31, 23, 59, 59, 99}, "31-Dec-2023 23:59:59"},
      {{2024, 2, 29, 0, 0, 0, 0}, "29-Feb-2024 00:00:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    FakeClock clock(row.now);
    EXPECT_EQ(FormatDateTime(CurrentDateTime(clock), kStamp, kDefaults), row.expected);
    // Two readings could straddle midnight and join the old date to the new time.
    EXPECT_EQ(clock.readings(), 1);
  }
}

TEST(CurrentDateTime, ClockOutsideTheYearsRaises) {
  FakeClock clock(CivilTime{2079, 1, 1, 0, 0, 0, 0});
  // The error comes from building the serial, before a picture is involved.
  EXPECT_RAISES(CurrentDateTime(clock), ErrorCode::kIllegalFunctionCall);
}

}  // namespace
