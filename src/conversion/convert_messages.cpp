// The convert command's wording of failures.
#include "conversion/convert_messages.h"

#include <cstdint>
#include <cstdio>

#include "conversion/database.h"
#include "conversion/exit_status.h"
#include "textconv/text_ops.h"

namespace {

// Every digit of a whole single: a number field may read as 9E37.
std::string WholeNumberText(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

std::string EpochWords(const BadRecord& bad) {
  return "epoch '" + std::string(bad.epoch.view()) + "'";
}

}  // namespace

std::string FailureText(const std::string& subject, const RaisedError& failure,
                        std::string_view name) {
  // The file the subject names already is not named again.
  const std::string file = failure.file == name ? std::string() : failure.file;
  if (!file.empty() && failure.detail.empty()) {
    // The path of what failed, another than the subject names.
    return file + ": " + CodeWords(failure.code);
  }
  const std::string said = file.empty() ? failure.detail : file + ": " + failure.detail;
  if (said.empty()) return subject + ": " + CodeWords(failure.code);
  return subject + ": " + said + " (error " + std::to_string(ErrorNumber(failure.code)) + ")";
}

std::string RecordName(double r, const BadRecord* bad) {
  std::string name = RecordText(static_cast<std::int64_t>(r));
  if (bad == nullptr || !bad->asteroid_number) return name;
  const float number = *bad->asteroid_number;
  // A short last record's name is zero-filled.
  const std::string asteroid(
      Trim(ParseAsteroidName(bad->bytes).view(), std::string_view(" \0", 2)));
  std::string label = number != 0 ? WholeNumberText(number) : "";
  if (!asteroid.empty()) label += (label.empty() ? "" : " ") + asteroid;
  if (!label.empty()) name += " (" + label + ")";
  return name;
}

std::string BadRecordReason(const BadRecord& bad) {
  const RaisedError& failure = bad.failure;
  if (bad.step == RecordStep::kYearZero) {
    return EpochWords(bad) + ": the year is 0, so the orbit has no date";
  }
  // The reader names what it found wrong with the line itself.
  if (!failure.detail.empty()) {
    return failure.detail + " (error " + std::to_string(ErrorNumber(failure.code)) + ")";
  }
  switch (bad.step) {
    case RecordStep::kNumber:
    case RecordStep::kFields:
      return (failure.field.empty() ? "a number field" : failure.field) + ": " +
             CodeWords(failure.code);
    case RecordStep::kEpoch:
      return EpochWords(bad) + ": " + CodeWords(failure.code);
    case RecordStep::kOrbit:
      if (failure.code == ErrorCode::kDivisionByZero && bad.semimajor_axis == 0) {
        return "semimajor axis: 0, which divides by zero (error 11)";
      }
      if (failure.code == ErrorCode::kIllegalFunctionCall && bad.semimajor_axis < 0) {
        return "semimajor axis: negative, which has no power 1.5 (error 5)";
      }
      return "the orbit's elements: " + CodeWords(failure.code);
    case RecordStep::kYearZero:
    case RecordStep::kLine:
      break;
  }
  return CodeWords(failure.code);
}

int ReadFailureStatus(ErrorCode code) {
  return code == ErrorCode::kIllegalFunctionCall || code == ErrorCode::kBadRecordNumber
             ? kExitBadData
             : kExitNoInput;
}
