// Filling a paragraph: left alone when it fits, filled greedily when a
// line is too long.
#include "textconv/word_wrap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FillParagraph, FitsAsItStandsOrFilledGreedily) {
  struct Row {
    const char* text;
    std::size_t width;
    const char* filled;
  };
  const Row rows[] = {
      {"", 5, ""},
      {"ab cd\nef", 5, "ab cd\nef"},  // every line fits: its own breaks stay
      {"ab  cd\n", 6, "ab  cd\n"},
      {"ab cd ef", 5, "ab cd\nef"},
      {"ab cd ef", 8, "ab cd ef"},
      {"ab\ncd efg", 5, "ab cd\nefg"},           // one line too long: all breaks go
      {"ab\ncdefgh ij", 5, "ab\ncdefgh\nij"},    // a longer word alone on its line
      {"a  b\n\nc dddddd", 5, "a b c\ndddddd"},  // runs of blanks and breaks are one
      {"abcdef", 5, "abcdef"},
      {"ab cd ", 4, "ab\ncd"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(FillParagraph(row.text, row.width), row.filled);
  }
}

// The paragraph it serves: the convert help's description with Windows'
// settings file, 79 columns at most, the words in their order.
TEST(FillParagraph, TheConvertDescriptionOnWindows) {
  const std::string text =
      "Converts ASTORB.DAT into ELM files without questions, for scripts and cron:\n"
      "the same files, byte for byte but the stamp, as the interactive program\n"
      "writes. Without --database or --output, the folders kept by the interactive\n"
      "set-up in %LOCALAPPDATA%\\Vantrel\\Quimbel.ini are used for what is missing. Progress and "
      "the\n"
      "summary go to standard error; standard output holds only the --json summary.";
  EXPECT_EQ(FillParagraph(text, 79),
            "Converts ASTORB.DAT into ELM files without questions, for scripts and cron: the\n"
            "same files, byte for byte but the stamp, as the interactive program writes.\n"
            "Without --database or --output, the folders kept by the interactive set-up in\n"
            "%LOCALAPPDATA%\\Vantrel\\Quimbel.ini are used for what is missing. Progress and\n"
            "the summary go to standard error; standard output holds only the --json\n"
            "summary.");
}

}  // namespace
