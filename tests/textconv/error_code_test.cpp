/*
 * Checks the message text of error codes and that Raise throws its code instead of returning.
 */
#include "textconv/error_code.h"

#include <gtest/gtest.h>

TEST(ErrorCode, MessageTexts) {
  struct Row {
    ErrorCode code;
    const char* text;
  } rows[] = {
      {ErrorCode::kIllegalFunctionCall, "Illegal function call"},
      {ErrorCode::kFileNotFound, "File not found"},
      {ErrorCode::kPathFileAccessError, "Path/File access error"},
      {ErrorCode::kDiskMediaError, "Disk-media error"},
      {static_cast<ErrorCode>(99), "Unprintable error"},
  };
  // The cast value 99 takes the fallback text, so a number without its own message still yields
  // one.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ErrorMessageText(row.code), row.text);
  }
}

TEST(ErrorCode, RaiseThrowsTheCode) {
  try {
    Raise(ErrorCode::kOverflow);
    // Reached when nothing is thrown; without it a returning Raise would pass.
    FAIL() << "Raise returned";
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code, ErrorCode::kOverflow);
    EXPECT_EQ(ErrorNumber(e.code), 6);
  }
}
