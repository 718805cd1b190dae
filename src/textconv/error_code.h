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

// Thrown by Raise only; caught at the program's resume points. Its facts
// stay apart, so that whoever shows them words them and nothing parses a
// message back: `detail` says what was wrong ("265 characters; 266
// expected"), `file` names the file it concerns (a host path, or a name as
// written), `record` the record, `field` the record's field that did not
// read. The handlers' screens do not show them unless they say so.
struct RaisedError {
  ErrorCode code;
  std::string detail;
  std::int64_t record = 0;  // the database record it concerns; 0 for none
  // "absolute magnitude (columns 40-47) '  9E99  '": its name, columns and
  // text as read; "" when no field failed.
  std::string field{};
  std::string file{};
};

// Abandons the current operation with `code`. Nothing of the operation's
// result is delivered.
[[noreturn]] void Raise(ErrorCode code);
[[noreturn]] void Raise(ErrorCode code, std::string detail);
// The same for record `record` of the database.
[[noreturn]] void Raise(ErrorCode code, std::string detail, std::int64_t record);
// A failure of the file `file`, and what was wrong with it where there is
// more to say than the code.
[[noreturn]] void RaiseOnFile(ErrorCode code, std::string file, std::string detail = {});

// "record 12": how every message names a record.
std::string RecordText(std::int64_t record);

// The failure's facts as the one-line report and the handlers show them,
// its record and file first: "record 12: 265 characters; 266 expected",
// "record 3", "/x/elm/433.elm", "/x/a.gz: gzip data cut short at byte
// offset 9"; "" when it has none.
std::string ShownDetail(const RaisedError& failure);

// The stop report's text for a code: 53 -> "File not found"; a code without
// a text -> "Unprintable error".
std::string_view ErrorMessageText(ErrorCode code);

// The code as the 16-bit number the handlers print and test.
inline int ErrorNumber(ErrorCode code) { return static_cast<int>(code); }
