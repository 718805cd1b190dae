// Date and time: the DateSerial (days since 30 December 1899, time of day as
// the fraction), the current date and time, and date/time pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textconv/clock.h"
#include "textconv/number_format.h"

using DateSerial = double;

// "DD-mmm-YYYY hh:mm:ss" of 36196.58552083333 -> "05-Feb-1999 14:03:09".
// Tokens in either case; "mm" after an hour token is the minute. Besides
// the stamp's tokens: "d", "m", "h", "s" without the leading 0, "mmmm" the
// full month name, "yy" the year's last two digits. Raises 5 for a date
// outside 1753-2078 and for any other run of d, y, h, s (or m beyond four).
std::string FormatDateTime(DateSerial serial, std::string_view picture,
                           const CountrySettings& country);

// True when a picture holds date/time tokens (d, m, y, h, s runs, ":" or "/").
bool IsDateTimePicture(std::string_view picture);

// FormatDateTime into `out`, which holds at least
// FormatNumberBufferSize(picture) bytes; returns the length written.
std::size_t FormatDateTimeInto(char* out, DateSerial serial, std::string_view picture,
                               const CountrySettings& country);

// The serial of a civil date and time (whole seconds; hundredths dropped).
// Raises 5 for a year outside 1753-2078.
DateSerial DateSerialOf(const CivilTime& time);

// Days from 1970-01-01 to a proleptic Gregorian date, negative before it.
std::int64_t DaysFromCivil(int year, int month, int day);

// DateSerialOf(clock.Now()).
DateSerial CurrentDateTime(Clock& clock);
