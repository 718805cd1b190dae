// Date and time: the DateSerial (days since 30 December 1899, time of day as
// the fraction), the current date and time, and date/time pictures.
#pragma once

#include <string>
#include <string_view>

#include "textconv/clock.h"
#include "textconv/number_format.h"

using DateSerial = double;

// "DD-mmm-YYYY hh:mm:ss" of 36196.58552083333 -> "05-Feb-1999 14:03:09".
// Tokens in either case; "mm" after an hour token is the minute. Raises 5
// for a date outside 1753-2078.
std::string FormatDateTime(DateSerial serial, std::string_view picture,
                           const CountrySettings& country);

// True when a picture holds date/time tokens (d, m, y, h, s runs, ":" or "/").
bool IsDateTimePicture(std::string_view picture);

// The serial of a civil date and time (whole seconds; hundredths dropped).
// Raises 5 for a year outside 1753-2078.
DateSerial DateSerialOf(const CivilTime& time);

// DateSerialOf(clock.Now()).
DateSerial CurrentDateTime(Clock& clock);
