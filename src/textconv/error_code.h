// ErrorCode: the numbered failures every operation raises instead of
// returning a status, and the one place that throws them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class ErrorCode : std::uint16_t {
  kNone = 0,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Thrown by Raise only; caught at the program's resume points. `detail`
// names what the failure concerns where the raiser knows it (a host path,
// "record 1234", what was wrong with it), for the one-line report on
// standard error; the handlers' screens do not show it unless they say so.
struct RaisedError {
  ErrorCode code;
  std::string detail;
};

// Abandons the current operation with `code`. Nothing of the operation's
// result is delivered.
[[noreturn]] void Raise(ErrorCode code);
[[noreturn]] void Raise(ErrorCode code, std::string detail);

// The stop report's text for a code: 53 -> "File not found"; a code without
// a text -> "Unprintable error".
std::string_view ErrorMessageText(ErrorCode code);

// The code as the 16-bit number the handlers print and test.
inline int ErrorNumber(ErrorCode code) { return static_cast<int>(code); }
