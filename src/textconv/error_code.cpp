/*
 * Throws failures as RaisedError values and turns their facts into text. The Raise overloads and
 * RaiseOnFile fill in only what the caller knows, and whatever stays empty or zero is left out by
 * ShownDetail. ErrorMessageText works from the code alone, so the two texts can be shown
 * separately.
 */
#include "textconv/error_code.h"

#include <utility>

void Raise(ErrorCode code) { throw RaisedError{code, {}}; }

void Raise(ErrorCode code, std::string detail) { throw RaisedError{code, std::move(detail)}; }

void Raise(ErrorCode code, std::string detail, std::int64_t record) {
  throw RaisedError{code, std::move(detail), record};
}

void RaiseOnFile(ErrorCode code, std::string file, std::string detail) {
  // The file is set by name because record and field stand before it in the aggregate; record
  // stays 0, so no record is shown.
  RaisedError failure{code, std::move(detail)};
  failure.file = std::move(file);
  throw failure;
}

std::string RecordText(std::int64_t record) { return "record " + std::to_string(record); }

std::string ShownDetail(const RaisedError& failure) {
  // Record 0 means none, so a failure in a record numbered 0 would show no record.
  std::string shown = failure.record != 0 ? RecordText(failure.record) : std::string();
  // The list's order is the order shown; the field text is not included.
  for (const std::string* part : {&failure.file, &failure.detail}) {
    if (part->empty()) continue;
    // The separator goes in only after earlier text: file "a" and detail "b" without a record give
    // "a: b".
    if (!shown.empty()) shown += ": ";
    shown += *part;
  }
  return shown;
}

std::string_view ErrorMessageText(ErrorCode code) {
  switch (code) {
    case ErrorCode::kIllegalFunctionCall: return "Illegal function call";
    case ErrorCode::kOverflow: return "Overflow";
    case ErrorCode::kDivisionByZero: return "Division by zero";
    case ErrorCode::kTypeMismatch: return "Type mismatch";
    case ErrorCode::kBadFileNameOrNumber: return "Bad file name or number";
    case ErrorCode::kFileNotFound: return "File not found";
    case ErrorCode::kDeviceIoError: return "Device I/O error";
    case ErrorCode::kDiskFull: return "Disk full";
    case ErrorCode::kInputPastEndOfFile: return "Input past end of file";
    case ErrorCode::kBadRecordNumber: return "Bad record number";
    case ErrorCode::kBadFileName: return "Bad file name";
    case ErrorCode::kTooManyFiles: return "Too many files";
    case ErrorCode::kDeviceUnavailable: return "Device unavailable";
    case ErrorCode::kPermissionDenied: return "Permission denied";
    case ErrorCode::kDiskNotReady: return "Disk not ready";
    case ErrorCode::kDiskMediaError: return "Disk-media error";
    case ErrorCode::kPathFileAccessError: return "Path/File access error";
    case ErrorCode::kPathNotFound: return "Path not found";
    // With no default label, compilers can warn when a new enumerator lacks a case; kNone and
    // unlisted values reach the fallback below.
    case ErrorCode::kNone: break;
  }
  return "Unprintable error";
}
