// The convert command's words for a bad record, made from what the pass
// that met it knew: the field with its columns and text, the epoch, the
// axis.
#include "conversion/convert_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion_harness.h"
#include "conversion/record_pass.h"

namespace {

// Record 1 as `line` taken through a pass: the bad record it met.
BadRecord BadRecordFrom(const std::string& line) {
  RecordBuffer bytes;
  std::copy(line.begin(), line.end(), bytes.bytes.begin());
  Pass pass;
  pass.r = 1;
  const PipelineOptions options;
  ConvertPassRecord(pass, bytes, false, CountrySettings{}, options, true);
  EXPECT_TRUE(IsBadRecord(pass.outcome)) << line;
  return BadRecordOf(pass);
}

TEST(BadRecordReason, NamesTheFieldAndWhy) {
  struct Row {
    int first, width;  // columns of the original layout to overwrite
    const char* text;
    std::string reason;
  };
  const std::vector<Row> rows = {
      {1, 5, " 9E99", "asteroid number (columns 1-5) ' 9E99': Overflow (error 6)"},
      {40, 8, "  9E99  ", "absolute magnitude (columns 40-47) '  9E99  ': Overflow (error 6)"},
      {191, 7, "  9E+99", "CEU (columns 191-197) '  9E+99': Overflow (error 6)"},
      {115, 10, "  9D999   ", "mean anomaly (columns 115-124) '  9D999   ': Overflow (error 6)"},
      {106, 8, "9E990101", "epoch '9E990101': Overflow (error 6)"},
      {106, 8, "00000101", "epoch '00000101': the year is 0, so the orbit has no date"},
      {169, 12, "           0", "semimajor axis: 0, which divides by zero (error 11)"},
      {169, 12, "     -2.7675", "semimajor axis: negative, which has no power 1.5 (error 5)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    std::string line = conversion_fixtures::WorkedCeresLine();
    line.replace(static_cast<std::size_t>(row.first - 1), static_cast<std::size_t>(row.width),
                 row.text);
    const BadRecord bad = BadRecordFrom(line);
    EXPECT_EQ(bad.failure.record, 1);
    EXPECT_EQ(BadRecordReason(bad), row.reason);
  }
  // The reader's own account of a line stands as it is.
  BadRecord misaligned;
  misaligned.failure =
      RaisedError{ErrorCode::kIllegalFunctionCall, "265 characters; 266 expected", 12};
  EXPECT_EQ(BadRecordReason(misaligned), "265 characters; 266 expected (error 5)");
}

// The record named with its asteroid where the number read.
TEST(RecordName, NamesTheAsteroidWhereItsNumberRead) {
  std::string line = conversion_fixtures::WorkedCeresLine();
  line.replace(168, 12, "           0");
  const BadRecord axis = BadRecordFrom(line);
  EXPECT_EQ(RecordName(3, &axis), "record 3 (1 Ceres)");
  line.replace(0, 5, " 9E99");
  const BadRecord number = BadRecordFrom(line);
  EXPECT_EQ(RecordName(3, &number), "record 3");
  EXPECT_EQ(RecordName(16086021), "record 16086021");
}

}  // namespace
