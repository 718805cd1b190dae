// How `vantrel convert` words its failures: the one-line messages and the
// reasons in the rejects file, each made once from the facts a failure
// carries (its code, file, record, field and the step that failed).
#pragma once

#include <string>
#include <string_view>

#include "conversion/command_report.h"
#include "conversion/record_pipeline.h"
#include "textconv/error_code.h"

// One failure for a message line: `subject`, what was wrong, the code. A
// failure of another file than `name` (the file the subject names) names
// that file instead, or before what was wrong with it. The record is the
// subject's to name.
//   ("/x/a.dat", {53, file "/x/a.dat"}, "/x/a.dat")
//     -> "/x/a.dat: File not found (error 53)"
//   ("/x/a.dat", {76, file "/x"}, "/x/a.dat") -> "/x: Path not found (error 76)"
//   ("/x/a.gz", {5, "gzip data cut short at byte offset 9", file "/x/a.gz"}, "/x/a.gz")
//     -> "/x/a.gz: gzip data cut short at byte offset 9 (error 5)"
std::string FailureText(const std::string& subject, const RaisedError& failure,
                        std::string_view name = {});

// "record 12 (433 Eros)"; "record 12" alone without `bad`, or when its
// number did not read.
std::string RecordName(double r, const BadRecord* bad = nullptr);

// What is wrong with a record that could not be converted, from the step
// that failed: "semimajor axis: 0, which divides by zero (error 11)",
// "epoch '2O0I0101': Overflow (error 6)", "asteroid number (columns 1-5)
// ' 9E99': Overflow (error 6)".
std::string BadRecordReason(const BadRecord& bad);

// The status of a database that cannot be opened or read: 65 when it is
// malformed (5 with the reader's account, 63 for a record beyond what it
// can address), else 66.
int ReadFailureStatus(ErrorCode code);
