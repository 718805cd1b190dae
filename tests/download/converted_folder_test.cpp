// The record of a converted folder: its line in the state file, and the
// rule that tells whether the conversion still holds.
#include "download/converted_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const FolderStamp kElm{{2049, 131, true}, 1767225600123456789};

TEST(ConvertedFolderTest, Lines) {
  struct Row {
    ConvertedFolder record;
    const char* text;
  };
  const Row rows[] = {
      {{kElm, {}, "/home/me/elm"},
       "folder=2049:131 modified=1767225600123456789 decimal=. path=/home/me/elm"},
      {{kElm, {true, 12.5, true, ','}, "/home/me/elm"},
       "folder=2049:131 modified=1767225600123456789 decimal=, numbered-only brighter-than=12.5 "
       "prune path=/home/me/elm"},
      {{kElm, {false, 0.1, false, ' '}, "C:/my elm\\\n"},
       "folder=2049:131 modified=1767225600123456789 decimal=\\x20 brighter-than=0.1 "
       "path=C:/my\\x20elm\\x5C\\x0A"},
      {{{{0, 18446744073709551615u, true}, -1}, {}, "/e"},
       "folder=0:18446744073709551615 modified=-1 decimal=. path=/e"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ConvertedFolderText(row.record), row.text);
    EXPECT_EQ(ParseConvertedFolder(row.text), row.record);
  }
}

TEST(ConvertedFolderTest, WhatDoesNotRead) {
  for (const char* text : {
           "/home/me/elm\t",                        // the older form: a name, not a folder
           "/srv/elm\t numbered-only prune",        // the same with filters
           "folder=2049:131 modified=5 decimal=.",  // no path
           "folder=2049:131 modified=5 path=/e",    // no decimal separator
           "folder=2049 modified=5 decimal=. path=/e",
           "folder=2049:x modified=5 decimal=. path=/e",
           "folder=2049:131 modified=5x decimal=. path=/e",
           "folder=2049:131 modified=5 decimal=.. path=/e",
           "folder=2049:131 modified=5 decimal=. brighter-than=a path=/e",
           "folder=2049:131 modified=5 decimal=. path=",
           "folder=2049:131 modified=5 decimal=. path=/e\\x4",
           "folder=2049:131 modified=5 decimal=. later-word path=/e",
           "",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseConvertedFolder(text));
  }
}

TEST(ConvertedFolderTest, WhetherTheConversionHolds) {
  const FileShape plain{};
  const FileShape comma{false, std::nullopt, false, ','};
  const FileShape pruned{false, std::nullopt, true, '.'};
  const FileShape numbered{true, std::nullopt, false, '.'};
  const FileShape brighter{false, 12.5, false, '.'};
  const std::vector<ConvertedFolder> converted = {
      {kElm, plain, "/home/me/elm"},
      {{{2049, 200, true}, 99}, pruned, "/home/me/other"},
  };
  struct Row {
    const char* what;
    std::optional<FolderStamp> folder;
    FileShape shape;
    Staleness why;
  };
  const Row rows[] = {
      {"the same folder, untouched", kElm, plain, Staleness::kHolds},
      {"another spelling of it is the same folder", kElm, plain, Staleness::kHolds},
      {"nothing at the path", std::nullopt, plain, Staleness::kNoFolder},
      {"a folder of unknown identity", FolderStamp{{2049, 131, false}, kElm.modified}, plain,
       Staleness::kNoFolder},
      {"a folder never converted", FolderStamp{{2049, 300, true}, kElm.modified}, plain,
       Staleness::kNotConverted},
      {"the same inode on another device", FolderStamp{{2050, 131, true}, kElm.modified}, plain,
       Staleness::kNotConverted},
      {"a file made, removed or renamed", FolderStamp{kElm.identity, kElm.modified + 1}, plain,
       Staleness::kFolderChanged},
      {"changed and another separator: the change first", FolderStamp{kElm.identity, 5}, comma,
       Staleness::kFolderChanged},
      {"another decimal separator", kElm, comma, Staleness::kSeparatorChanged},
      {"--prune given now", kElm, pruned, Staleness::kOptionsChanged},
      {"--numbered-only given now", kElm, numbered, Staleness::kOptionsChanged},
      {"--brighter-than given now", kElm, brighter, Staleness::kOptionsChanged},
      {"the other folder with its --prune", FolderStamp{{2049, 200, true}, 99}, pruned,
       Staleness::kHolds},
      {"the other folder without it", FolderStamp{{2049, 200, true}, 99}, plain,
       Staleness::kOptionsChanged},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ConversionCheck check = CheckConversion(converted, row.folder, row.shape);
    EXPECT_EQ(check.why, row.why);
    const bool has_record = row.why != Staleness::kNoFolder && row.why != Staleness::kNotConverted;
    EXPECT_EQ(check.record.has_value(), has_record);
  }
}

TEST(ConvertedFolderTest, OneRecordPerFolderAndNoneOfAFolderGone) {
  const std::vector<ConvertedFolder> converted = {
      {kElm, {}, "/home/me/elm"},
      {{{2049, 200, true}, 99}, {}, "/home/me/gone"},
      {{{2049, 300, true}, 7}, {}, "/home/me/kept"},
  };
  const ConvertedFolder done{{kElm.identity, 42}, {false, std::nullopt, true, '.'}, "/home/me/./elm"};
  const std::vector<ConvertedFolder> after =
      WithConversion(converted, done, [](const ConvertedFolder& record) {
        return record.path != "/home/me/gone";
      });
  const std::vector<ConvertedFolder> expected = {converted[2], done};
  EXPECT_EQ(after, expected);
}

TEST(ConvertedFolderTest, OptionsText) {
  EXPECT_EQ(ShapeOptionsText({}), "none");
  EXPECT_EQ(ShapeOptionsText({false, std::nullopt, false, ','}), "none");
  EXPECT_EQ(ShapeOptionsText({true, 12.5, true, '.'}), "--numbered-only --brighter-than 12.5 --prune");
  EXPECT_EQ(ShapeOptionsText({false, -3.0, false, '.'}), "--brighter-than -3");
}

}  // namespace
