// Date and time: splitting a DateSerial into the civil date and the time of
// day, date/time pictures, and the serial of a clock reading.
#include "textconv/date_time.h"


#include <cmath>
#include <cstdint>

#include "textconv/arithmetic.h"
#include "textconv/decimal_digits.h"
#include "textconv/error_code.h"

namespace {

constexpr int kFirstYear = 1753;
constexpr int kLastYear = 2078;
// Day 0 of the serial, 30 December 1899, counted from 1 January 1970.
constexpr std::int64_t kSerialZeroFromUnixEpoch = -25569;
// Beyond these whole parts the date is far outside 1753-2078; checked before
// the conversion to an integer can overflow.
constexpr double kLargestWholePart = 1e7;

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};

struct CivilDate {
  int year, month, day;
};

CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int doe = static_cast<int>(days - era * 146097);
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int day = doy - (153 * mp + 2) / 5 + 1;
  const int month = mp + (mp < 10 ? 3 : -9);
  const int year = static_cast<int>(yoe + era * 400) + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

struct SplitSerial {
  CivilDate date;
  int hour, minute, second;
};

// To the nearest second, halves up: half a second is added to the
// magnitude, and every product and difference is a double before the next
// step, so a serial made from a clock reading shows exactly its second.
SplitSerial Split(DateSerial serial) {
  if (!std::isfinite(serial)) Raise(ErrorCode::kIllegalFunctionCall);
  const double s = std::fabs(serial) + 1.0 / 172800.0;
  if (s >= kLargestWholePart) Raise(ErrorCode::kIllegalFunctionCall);
  const double whole = std::trunc(s);
  const auto days = static_cast<std::int64_t>(whole);
  const double f = s - whole;
  const double f24 = f * 24;
  const int hour = static_cast<int>(std::trunc(f24));
  const double f1 = f24 - hour;
  const double f60 = f1 * 60;
  const int minute = static_cast<int>(std::trunc(f60));
  const double f2 = f60 - minute;
  const int second = static_cast<int>(std::trunc(f2 * 60));

  // A negative serial counts its days back from day 0; its fraction is
  // still the time of day.
  SplitSerial split;
  split.date = CivilFromDays(kSerialZeroFromUnixEpoch + (serial < 0 ? -days : days));
  if (split.date.year < kFirstYear || split.date.year > kLastYear) {
    Raise(ErrorCode::kIllegalFunctionCall);
  }
  // The steps above keep each part below its limit; the clamps only guard
  // the last bit of a fraction a hair below one.
  split.hour = hour < 23 ? hour : 23;
  split.minute = minute < 59 ? minute : 59;
  split.second = second < 59 ? second : 59;
  return split;
}

bool IsTokenLetter(char c) {
  switch (c) {
    case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
    case 'h': case 'H': case 's': case 'S':
      return true;
    default:
      return false;
  }
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }


char* WriteText(char* o, const char* text, int limit) {
  for (int i = 0; i < limit && text[i] != '\0'; ++i) *o++ = text[i];
  return o;
}

}  // namespace

// H. Hinnant's days_from_civil.
std::int64_t DaysFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

bool IsDateTimePicture(std::string_view picture) {
  for (const char c : picture) {
    if (IsTokenLetter(c) || c == ':' || c == '/') return true;
  }
  return false;
}

std::size_t FormatDateTimeInto(char* out, DateSerial serial, std::string_view picture,
                               const CountrySettings& country) {
  const SplitSerial t = Split(serial);
  char* o = out;
  // An "m" run is the minute only right after an hour token, with no other
  // minute token taken since; literals and other tokens may stand between.
  bool hour_waiting = false;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (!IsTokenLetter(c)) {
      if (c == ':') {
        // One or two characters; the buffer's bound counts on no more.
        const std::string_view separator = country.time_separator;
        for (const char s : separator.substr(0, 2)) *o++ = s;
      } else {
        *o++ = c;
      }
      ++i;
      continue;
    }
    const char letter = Lower(c);
    std::size_t run = 1;
    while (i + run < picture.size() && Lower(picture[i + run]) == letter) ++run;
    i += run;
    switch (letter) {
      case 'd':
        if (run > 2) Raise(ErrorCode::kIllegalFunctionCall);
        o = WriteDecimalDigits(o, static_cast<unsigned>(t.date.day), static_cast<int>(run));
        break;
      case 'y':
        if (run == 4) {
          o = WriteDecimalDigits(o, static_cast<unsigned>(t.date.year), 4);
        } else if (run == 2) {
          o = WriteDecimalDigits(o, static_cast<unsigned>(t.date.year % 100), 2);
        } else {
          Raise(ErrorCode::kIllegalFunctionCall);
        }
        break;
      case 'h':
        if (run > 2) Raise(ErrorCode::kIllegalFunctionCall);
        o = WriteDecimalDigits(o, static_cast<unsigned>(t.hour), static_cast<int>(run));
        hour_waiting = true;
        break;
      case 's':
        if (run > 2) Raise(ErrorCode::kIllegalFunctionCall);
        o = WriteDecimalDigits(o, static_cast<unsigned>(t.second), static_cast<int>(run));
        break;
      case 'm':
        if (run > 4) Raise(ErrorCode::kIllegalFunctionCall);
        if (run >= 3) {
          // Names are written as stored, whatever the case of the letters.
          o = WriteText(o, kMonthNames[t.date.month - 1], run == 3 ? 3 : 16);
        } else if (hour_waiting) {
          o = WriteDecimalDigits(o, static_cast<unsigned>(t.minute), static_cast<int>(run));
          hour_waiting = false;
        } else {
          o = WriteDecimalDigits(o, static_cast<unsigned>(t.date.month), static_cast<int>(run));
        }
        break;
    }
  }
  return static_cast<std::size_t>(o - out);
}

std::string FormatDateTime(DateSerial serial, std::string_view picture,
                           const CountrySettings& country) {
  constexpr std::size_t kStackBuffer = 512;
  const std::size_t needed = FormatNumberBufferSize(picture);
  if (needed <= kStackBuffer) {
    char buffer[kStackBuffer];
    return std::string(buffer, FormatDateTimeInto(buffer, serial, picture, country));
  }
  std::string buffer(needed, '\0');
  buffer.resize(FormatDateTimeInto(buffer.data(), serial, picture, country));
  return buffer;
}

DateSerial DateSerialOf(const CivilTime& time) {
  if (time.year < kFirstYear || time.year > kLastYear || time.month < 1 || time.month > 12 ||
      time.day < 1 || time.day > 31) {
    Raise(ErrorCode::kIllegalFunctionCall);
  }
  const std::int64_t days =
      DaysFromCivil(time.year, time.month, time.day) - kSerialZeroFromUnixEpoch;
  // Evaluated in extended and rounded once to a double; hundredths dropped.
  const Extended fraction =
      ((static_cast<Extended>(time.second) / 60 + time.minute) / 60 + time.hour) / 24;
  // Before day 0 the magnitude's fraction is the time of day, as the
  // formatter reads it: 29 December 1899, 06:00 is -1.25, not -0.75.
  const Extended whole = static_cast<Extended>(days);
  return static_cast<double>(days < 0 ? whole - fraction : whole + fraction);
}

DateSerial CurrentDateTime(Clock& clock) { return DateSerialOf(clock.Now()); }
