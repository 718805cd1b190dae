// Header values from a server: which validators may be kept and sent
// back, and how a server's bytes are shown.
#include "download/server_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UsableValidatorTest, PrintableAsciiOnly) {
  struct Row {
    std::string value;
    bool usable;
  };
  const Row rows[] = {
      {"\"5f-12\"", true},
      {"W/\"5f-12\"", true},
      {"Wed, 30 Dec 2026 04:00:00 GMT", true},
      {"", false},
      {"\"a\rInjected: yes\"", false},
      {"\"a\nInjected: yes\"", false},
      {"Wed, 30 Dec 2026 04:00:00 GMT\x1b[2J\a", false},
      {std::string("\"a\0b\"", 5), false},
      {"\"caf\xc3\xa9\"", false},
      {"\"\x7f\"", false},
      {"\"tab\there\"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(UsableValidator(row.value), row.usable);
  }
}

TEST(ShownServerTextTest, EveryOtherByteEscaped) {
  struct Row {
    std::string text;
    std::string shown;
  };
  const Row rows[] = {
      {"bytes 0-9/10", "bytes 0-9/10"},
      {"", ""},
      {"\x1b]0;owned\a", "\\x1B]0;owned\\x07"},
      {"a\r\nb", "a\\x0D\\x0Ab"},
      {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},
      {std::string("\0\x7f\xff", 3), "\\x00\\x7F\\xFF"},
      {"back\\slash", "back\\slash"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ShownServerText(row.text), row.shown);
  }
}

TEST(BodyExcerptTest, FortyPrintableCharactersAtMost) {
  struct Row {
    std::string bytes;
    std::string shown;
  };
  const Row rows[] = {
      {"<html>\r\n<body>", "'<html>  <body>'"},
      {"", "''"},
      {std::string("\x1b[2J\0\x7f\xc3\xa9", 8), "'.[2J....'"},
      {std::string(40, 'x'), "'" + std::string(40, 'x') + "'"},
      {std::string(41, 'x'), "'" + std::string(40, 'x') + "...'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(BodyExcerpt(row.bytes), row.shown);
  }
}

}  // namespace
