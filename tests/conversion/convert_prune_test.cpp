// --prune in a real folder: only stale "<digits>.elm" files of 163 bytes go;
// lookalikes stay and are named; a dry run counts; a stop ends it between
// two files; failures name the path.
#include "conversion/convert_prune.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "conversion/elm_line.h"
#include "support/faulty_file_system.h"
#include "support/temp_drive.h"
#include "textconv/error_code.h"

namespace {

// A line as this program writes one: the stamp at column 126.
const std::string kElm = std::string(125, 'x') + "Astorb.data 31-Dec-2026 12:00:00    ";

// 125 filler characters, 36 of stamp text and CR LF make the 163 bytes of an ELM file.
std::string ElmBytes() { return kElm + "\r\n"; }

TEST(ElmFileNumber, DigitsDotElmInAnyCaseAsThisProgramNamesThem) {
  struct Row {
    const char* name;
    std::optional<std::uint64_t> number;
  };
  // A number too long for 64 bits gives the largest value instead of wrapping round to one that
  // might match a written file. A leading zero is refused, so "0433.elm" is not taken for 433.
  for (const Row& row : std::vector<Row>{
           {"433.elm", 433},
           {"433.ELM", 433},
           {"1.eLm", 1},
           {"1504216.elm", 1504216},
           {"99999999999999999999999.elm", std::numeric_limits<std::uint64_t>::max()},
           {"0433.elm", std::nullopt},
           {"0.elm", std::nullopt},
           {".elm", std::nullopt},
           {"4a.elm", std::nullopt},
           {"12.elm.bak", std::nullopt},
           {"notes.elm", std::nullopt},
           {"12.elmx", std::nullopt},
           {"12elm", std::nullopt},
           {"-4.elm", std::nullopt},
           {"1.5.elm", std::nullopt},
       }) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ElmFileNumber(row.name), row.number);
  }
}

TEST(WrittenNumbers, HoldsTheNumbersOfWrittenNames) {
  WrittenNumbers written;
  // "1.5.elm" is not a digits name, so adding it must record nothing; 5 is probed below for that
  // reason.
  for (const char* name : {"1.elm", "64.elm", "1504216.elm", "9999999.elm", "1.5.elm"}) {
    written.Add(name);
  }
  for (std::uint64_t number : {1u, 64u, 1504216u, 9999999u}) EXPECT_TRUE(written.Contains(number));
  // The neighbours of the numbers added, on both sides, must stay absent.
  for (std::uint64_t number : {0u, 2u, 63u, 65u, 1504215u, 10000000u, 5u}) {
    EXPECT_FALSE(written.Contains(number)) << number;
  }
  // This is the value ElmFileNumber gives for a name with too many digits, so such a name never
  // counts as written here.
  EXPECT_FALSE(written.Contains(std::numeric_limits<std::uint64_t>::max()));
}

// A number counts as written exactly when the file it names is a digits
// name: the same set as the names themselves would give.
TEST(WrittenNumbers, ANumberCountsAsTheNameItsFileHas) {
  const CountrySettings country;
  // Fractions, zero and a negative stand beside whole numbers up to 16777216, which is 2^24, where
  // float stops holding every integer. The probes 123456 and 123457 lie on either side of 123456.5
  // and would show rounding in one path but not in the other.
  for (const float number : {1.0f, 2.0f, 63.0f, 64.0f, 433.0f, 1504216.0f, 9999999.0f,
                             10000000.0f, 16777216.0f, 1.5f, 0.0f, -4.0f, 0.5f, 123456.5f}) {
    SCOPED_TRACE(number);
    WrittenNumbers by_number, by_name;
    by_number.AddNumber(number);
    by_name.Add(ElmFileName(number, country));
    for (std::uint64_t probe : {0ull, 1ull, 2ull, 63ull, 64ull, 433ull, 1504216ull, 9999999ull,
                                10000000ull, 16777216ull, 123456ull, 123457ull}) {
      EXPECT_EQ(by_number.Contains(probe), by_name.Contains(probe)) << probe;
    }
  }
}

// Each test gets its own folder, with written and stale files, lookalikes and unrelated files side
// by side, and a record of what this run wrote.
class PruneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elm_ = dir_.MakeDirectory("elm");
    dir_.MakeDirectory("elsewhere");
    for (const char* name : {"1.elm", "2.ELM", "15.elm", "16.Elm", "0012.elm"}) {
      dir_.WriteFile(std::string("elm/") + name, ElmBytes());
    }
    // Seven bytes, not 163. Its number is in the written set, so the size matters only once a test
    // replaces that set.
    dir_.WriteFile("elm/12.ELM", "short\r\n");
    dir_.WriteFile("elm/notes.elm", ElmBytes());
    dir_.WriteFile("elm/12.elm.bak", ElmBytes());
    dir_.WriteFile("elm/README", "mine");
    dir_.WriteFile("elsewhere/target.elm", ElmBytes());
    // The link points to a valid ELM file outside the folder. Judged by its target it would pass
    // for a stale file, so it must be recognised as a link.
    ASSERT_EQ(symlink(dir_.HostPath("elsewhere/target.elm").c_str(),
                      dir_.HostPath("elm/13.elm").c_str()), 0);
    dir_.MakeDirectory("elm/14.elm");
    // With 1, 2 and 12 written, the numbers 13 to 16 are stale; 13 is a link and 14 a folder,
    // which leaves 15 and 16 to remove.
    written_.Add("1.elm");
    written_.Add("2.elm");
    written_.Add("12.elm");
  }

  PruneResult Prune(FileSystem& fs, bool dry_run) {
    return PruneElmFolder(fs, elm_, written_, dry_run, [] { return false; });
  }

  // The order in which a folder lists its entries is not fixed, so names are sorted before they
  // are compared.
  std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedTempDir dir_;
  std::string elm_;
  WrittenNumbers written_;
  HostFileSystem fs_;
};

TEST_F(PruneTest, RemovesOnlyStaleElmFilesAndNamesTheLookalikes) {
  const PruneResult result = Prune(fs_, false);
  EXPECT_EQ(result.pruned, 2u);  // 15.elm and 16.Elm
  EXPECT_FALSE(result.interrupted);
  // Only names made of digits are reported. notes.elm, 12.elm.bak and README stay without a word.
  EXPECT_EQ(Sorted(result.left_alone),
            (std::vector<std::string>{"0012.elm (not a name this program writes)",
                                      "13.elm (not a regular file)", "14.elm (a folder)"}));
  EXPECT_EQ(result.left_alone_count, 3u);
  // Written this run, whatever the case on disk (2.ELM was rewritten in
  // place as 2.elm); 12.ELM is of another size, but its number was written.
  EXPECT_EQ(dir_.List("elm"),
            (std::vector<std::string>{"0012.elm", "1.elm", "12.ELM", "12.elm.bak", "13.elm",
                                      "14.elm", "2.ELM", "README", "notes.elm"}));
  // Neither the link nor the file it points to may be touched.
  EXPECT_EQ(dir_.ReadFile("elsewhere/target.elm"), ElmBytes());
}

TEST_F(PruneTest, AFileOfAnotherSizeIsNamedWithItsSize) {
  // A new set holding only 1 makes 2 and 12 stale. 2.ELM has the right size and goes; 12.ELM is
  // then judged by its size and stays.
  written_ = WrittenNumbers();
  written_.Add("1.elm");
  const PruneResult result = Prune(fs_, false);
  EXPECT_NE(std::find(result.left_alone.begin(), result.left_alone.end(), "12.ELM (7 bytes)"),
            result.left_alone.end());
  EXPECT_TRUE(dir_.Exists("elm/12.ELM"));
  EXPECT_FALSE(dir_.Exists("elm/2.ELM"));
}

// 163 bytes that are not this program's line stay, whoever wrote them.
TEST_F(PruneTest, AFileOfTheSizeButNotOfThisProgramIsNamed) {
  struct Row {
    const char* what;
    std::string bytes;
    bool pruned;
  };
  // Each row breaks one thing and keeps the length. In the last, a blank in front moves the stamp
  // from column 126 to 127, and the cut to 160 characters drops a trailing blank to make room: 1 +
  // 160 + 2 = 163.
  const std::vector<Row> rows = {
      {"a line this program writes", ElmBytes(), true},
      {"163 x", std::string(163, 'x'), false},
      {"LF, no CR", kElm + " \n", false},
      {"no line end", kElm + "  ", false},
      {"the stamp a column off", " " + kElm.substr(0, 160) + "\r\n", false},
  };
  written_ = WrittenNumbers();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Guards the rows themselves: at any other length the file would be left for its size, and the
    // check of its content would go untested.
    ASSERT_EQ(row.bytes.size(), 163u);
    // Written anew for each row, since the first row's prune removes it.
    dir_.WriteFile("elm/77.elm", row.bytes);
    const PruneResult result = Prune(fs_, false);
    EXPECT_EQ(dir_.Exists("elm/77.elm"), !row.pruned);
    const bool named = std::find(result.left_alone.begin(), result.left_alone.end(),
                                 "77.elm (not an ELM file of this program)") !=
                       result.left_alone.end();
    EXPECT_EQ(named, !row.pruned);
  }
}

TEST_F(PruneTest, DryRunCountsAndRemovesNothing) {
  const std::vector<std::string> before = dir_.List("elm");
  const PruneResult result = Prune(fs_, true);
  // The same counts as the real run over this folder, so a dry run foretells what would go and
  // what would be named.
  EXPECT_EQ(result.pruned, 2u);
  EXPECT_EQ(result.left_alone_count, 3u);
  EXPECT_EQ(dir_.List("elm"), before);
}

TEST_F(PruneTest, StopsBetweenTwoFiles) {
  int asked = 0;
  // The callback answers no once and yes from then on, which leaves room for exactly one removal.
  const PruneResult result =
      PruneElmFolder(fs_, elm_, written_, false, [&] { return ++asked > 1; });
  EXPECT_TRUE(result.interrupted);
  EXPECT_EQ(result.pruned, 1u);
  const std::vector<std::string> left = dir_.List("elm");
  // Either stale file may come first in the listing, so the test asks only that one of the two is
  // left.
  EXPECT_EQ(std::count(left.begin(), left.end(), "15.elm") +
                std::count(left.begin(), left.end(), "16.Elm"),
            1);
}

TEST_F(PruneTest, FailuresNameThePath) {
  // The catch checks the failure; ADD_FAILURE is reached only if nothing was thrown, which would
  // otherwise pass unnoticed.
  try {
    PruneElmFolder(fs_, elm_ + "/gone", written_, false, [] { return false; });
    ADD_FAILURE() << "no failure for a missing folder";
  } catch (const RaisedError& failure) {
    EXPECT_EQ(failure.code, ErrorCode::kPathNotFound);
    EXPECT_EQ(ShownDetail(failure),
              elm_ + "/gone: cannot list the folder: No such file or directory");
  }
  FaultyFileSystem faulty(fs_);
  // The first removal is refused with EACCES, which must surface as a path/file access error
  // instead of being skipped.
  faulty.FailNth(FsCall::kRemove, 1, EACCES);
  try {
    Prune(faulty, false);
    ADD_FAILURE() << "no failure for a refused removal";
  } catch (const RaisedError& failure) {
    EXPECT_EQ(failure.code, ErrorCode::kPathFileAccessError);
    EXPECT_NE(ShownDetail(failure).find(": cannot remove it: Permission denied"), std::string::npos)
        << ShownDetail(failure);
    // rfind from position 0 tests for a prefix. It stops at "/1" because either 15.elm or 16.Elm
    // may be the first one tried.
    EXPECT_EQ(ShownDetail(failure).rfind(elm_ + "/1", 0), 0u) << ShownDetail(failure);
  }
}

}  // namespace
