// EXPECT_RAISES(statement, code): the statement raises RaisedError with
// that ErrorCode. Checks the type and the code, as a failure row of a table
// should; ErrorCode::kNone (or 0) means it raises nothing, so that the rows
// that succeed sit in the same table.
//   EXPECT_RAISES(files.LookUpFile("q:x"), ErrorCode::kDeviceUnavailable);
//   EXPECT_RAISES(files.DeleteFile(row.name), row.code);  // an ErrorCode or its number
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <utility>

#include "textconv/error_code.h"

// The code the callable raised; kNone when it raised nothing. Anything else
// it throws goes on. For a child process or a loop that needs the value;
// tests assert with EXPECT_RAISES.
template <typename Operation>
ErrorCode CodeRaisedBy(Operation&& operation) {
  try {
    operation();
  } catch (const RaisedError& failure) {
    return failure.code;
  }
  return ErrorCode::kNone;
}

namespace expect_raises {

inline ErrorCode AsCode(ErrorCode code) { return code; }
inline ErrorCode AsCode(int number) { return static_cast<ErrorCode>(number); }

template <typename Operation>
struct Statement {
  const char* text;
  Operation run;
  ErrorCode expected;
};

template <typename Operation>
Statement<Operation> MakeStatement(const char* text, Operation run, ErrorCode expected) {
  return {text, std::move(run), expected};
}

inline std::string Describe(ErrorCode code) {
  return code == ErrorCode::kNone ? "nothing" : "ErrorCode " + std::to_string(ErrorNumber(code));
}

template <typename Operation>
testing::AssertionResult Check(const char*, const Statement<Operation>& statement) {
  ErrorCode raised = ErrorCode::kNone;
  try {
    statement.run();
  } catch (const RaisedError& failure) {
    raised = failure.code;
  } catch (const std::exception& other) {
    return testing::AssertionFailure() << statement.text << " threw \"" << other.what()
                                       << "\", expected it to raise "
                                       << Describe(statement.expected);
  } catch (...) {
    return testing::AssertionFailure() << statement.text
                                       << " threw something other than RaisedError, expected "
                                       << Describe(statement.expected);
  }
  if (raised == statement.expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << statement.text << " raised " << Describe(raised)
                                     << ", expected " << Describe(statement.expected);
}

}  // namespace expect_raises

#define EXPECT_RAISES(statement, code)                                                  \
  EXPECT_PRED_FORMAT1(::expect_raises::Check,                                           \
                      (::expect_raises::MakeStatement(                                  \
                          #statement, [&] { static_cast<void>(statement); },            \
                          ::expect_raises::AsCode(code))))
