// Which file names a run's records claimed, told apart as the names print,
// and the log of the files more than one record named, with its bounds.
#include "conversion/shared_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FileClaims, KeysAreTheNamesAsTheyPrint) {
  CountrySettings comma;
  comma.decimal_separator = ',';
  struct Row {
    float number;
    std::uint32_t whole;
    const char* text;
  } rows[] = {
      {433, 433, ""},
      {9999999, 9999999, ""},
      {1.5f, 0, "1,5"},
      {-3, 0, "-3"},
      {12345678, 0, "1,234568E+7"},
      // Finer than seven digits: the name is that of the whole number.
      {1.0000001f, 1, ""},
  };
  FileClaims claims(comma);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(claims.KeyOf(row.number), (FileKey{.whole = row.whole, .text = row.text}));
  }
}

TEST(FileClaims, TheFirstClaimOfANameWinsAndIsFoundAgain) {
  CountrySettings country;
  FileClaims claims(country);
  struct Claim {
    float number, r;
    bool first;
  } claims_made[] = {
      {5, 5, true}, {7, 9, true}, {1.5f, 10, true}, {5, 2005, false}, {7, 7, false}, {1.5f, 11, false},
  };
  for (const Claim& claim : claims_made) {
    SCOPED_TRACE(claim.r);
    EXPECT_EQ(claims.Claim(claims.KeyOf(claim.number), claim.r), claim.first);
  }
  EXPECT_EQ(claims.FirstRecord(claims.KeyOf(5)), 5);
  EXPECT_EQ(claims.FirstRecord(claims.KeyOf(7)), 9);
  EXPECT_EQ(claims.FirstRecord(claims.KeyOf(1.5f)), 10);
}

TEST(SharedFileLog, CountsEveryRecordAndKeepsTheFirstFew) {
  CountrySettings country;
  FileClaims claims(country);
  SharedFileLog log;
  // File 1 named by records 1 to 30, then files 2 to 200 twice each.
  const auto name = [&](float number, float r) {
    const FileKey key = claims.KeyOf(number);
    if (!claims.Claim(key, r)) log.Add(key, number, r);
  };
  for (int r = 1; r <= 30; ++r) name(1, static_cast<float>(r));
  for (int n = 2; n <= 200; ++n) name(static_cast<float>(n), static_cast<float>(n + 1000));
  for (int n = 2; n <= 200; ++n) name(static_cast<float>(n), static_cast<float>(n + 2000));
  const SharedFiles shared = log.Result(claims);
  EXPECT_EQ(shared.files, 200);
  EXPECT_EQ(shared.records, 30 + 2 * 199);
  ASSERT_EQ(shared.first.size(), kSharedFilesKept);
  EXPECT_EQ(shared.first[0], (SharedFile{.file_number = 1,
                                         .records = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                         .record_count = 30}));
  EXPECT_EQ(shared.first[1],
            (SharedFile{.file_number = 2, .records = {1002, 2002}, .record_count = 2}));
  EXPECT_EQ(shared.first.back().file_number, 100);
}

}  // namespace
