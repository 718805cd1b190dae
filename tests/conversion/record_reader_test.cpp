// The reader's ring: every pass in record order however far it runs
// ahead, its last pass marked, nothing read past a pass that ends the run,
// and a reader stopped while it waits for room.
#include "conversion/record_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_harness.h"
#include "shell/files/files.h"

namespace {

using conversion_fixtures::DatabaseBytes;
using conversion_fixtures::FiveRecords;
using conversion_fixtures::NumberedRecords;
using conversion_fixtures::TempDir;
using conversion_fixtures::WriteBytes;
using conversion_fixtures::ZeroAxisLine;


class RecordReaderTest : public ::testing::Test {
 protected:
  std::unique_ptr<Database> Open(const std::vector<std::string>& records) {
    WriteBytes(dir_ / "astorb.dat", DatabaseBytes(records));
    return OpenDatabaseAt(files_, dir_ / "astorb.dat");
  }
  static PipelineOptions Range(float start, float end) {
    PipelineOptions options;
    options.start = start;
    options.end = end;
    return options;
  }

  TempDir dir_;
  HostFileSystem file_system_;
  Files files_{file_system_, DriveMap::FromVariables({})};
  CountrySettings country_;
};

TEST_F(RecordReaderTest, GivesEveryPassInRecordOrderAcrossTheRing) {
  constexpr int kCount = 3 * static_cast<int>(RecordReader::kAhead) + 7;
  struct Row {
    const char* what;
    float end;
    int passes;          // the last one ends the run
    bool at_end_number;  // it is last because of the end number
  };
  const Row rows[] = {
      {"to the end number", 700, 700, true},
      // The read past the last slot, which delivers nothing, ends it.
      {"to the end of the file", 1e6f, kCount + 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::unique_ptr<Database> database = Open(NumberedRecords(kCount));
    const PipelineOptions options = Range(1, row.end);
    RecordReader reader(*database, country_, options);
    for (int r = 1; r <= row.passes; ++r) {
      const Pass& pass = reader.Next();
      ASSERT_EQ(pass.r, static_cast<float>(r));
      if (r > kCount) {
        // Not marked last: its outcome ends the run.
        EXPECT_EQ(pass.outcome, Pass::Outcome::kPastEnd);
        EXPECT_FALSE(PassLetsRunGoOn(pass, options.on_bad_record));
        continue;
      }
      ASSERT_EQ(pass.last, r == row.passes) << r;
      ASSERT_EQ(pass.outcome, Pass::Outcome::kWrite) << r;
      ASSERT_EQ(pass.file_number, static_cast<float>(r));
      const std::string number = std::to_string(r) + " ";  // columns 11-20, from the left
      ASSERT_EQ(pass.line.view().substr(10, number.size()), number);
      if (pass.last) {
        EXPECT_EQ(pass.at_end_number, row.at_end_number);
      }
    }
  }
}

TEST_F(RecordReaderTest, APassThatEndsTheRunIsTheLastOne) {
  std::vector<std::string> records = FiveRecords();
  records[2] = ZeroAxisLine();
  struct Row {
    const char* what;
    OnBadRecord on_bad_record;
    std::vector<Pass::Outcome> outcomes;  // of every pass there is
  };
  using O = Pass::Outcome;
  const Row rows[] = {
      {"a bad record stops it", OnBadRecord::kStop, {O::kWrite, O::kWrite, O::kBadRecord}},
      // Then the read past the last slot, which delivers nothing.
      {"a bad record is skipped",
       OnBadRecord::kSkip,
       {O::kWrite, O::kWrite, O::kBadRecord, O::kWrite, O::kWrite, O::kPastEnd}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::unique_ptr<Database> database = Open(records);
    PipelineOptions options = Range(1, 1e6f);
    options.on_bad_record = row.on_bad_record;
    RecordReader reader(*database, country_, options);
    std::vector<O> outcomes;
    for (;;) {
      const Pass& pass = reader.Next();
      outcomes.push_back(pass.outcome);
      if (pass.last || !PassLetsRunGoOn(pass, row.on_bad_record)) break;
    }
    EXPECT_EQ(outcomes, row.outcomes);
  }
}

// The writer stops early (a stop key, a failure): the reader, waiting for
// room in a full ring or still reading, is stopped and joined at once.
TEST_F(RecordReaderTest, StopsWhereverItIsWhenTheRunEnds) {
  std::unique_ptr<Database> database = Open(NumberedRecords(3 * static_cast<int>(RecordReader::kAhead)));
  const PipelineOptions options = Range(1, 1e6f);
  for (int taken : {0, 1, 5}) {
    SCOPED_TRACE(taken);
    database = Open(NumberedRecords(3 * static_cast<int>(RecordReader::kAhead)));
    RecordReader reader(*database, country_, options);
    for (int i = 0; i < taken; ++i) EXPECT_EQ(reader.Next().r, static_cast<float>(i + 1));
  }
}

}  // namespace
