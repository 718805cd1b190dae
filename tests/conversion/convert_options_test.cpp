// The range texts of --numbers and --records, and what makes a run partial.
#include "conversion/convert_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(ParseNumberList, NumbersAndRangesSortedAndMerged) {
  struct Row {
    const char* text;
    std::vector<NumberRange> ranges;
  };
  // Ranges that merely touch are joined as well as those that overlap: 6 follows 5, so 1-5 and 6-9
  // become 1-9. The last row is the largest 32-bit number, which has no successor to compare with.
  const std::vector<Row> rows = {
      {"1", {{1, 1}}},
      {"1-1000,4179", {{1, 1000}, {4179, 4179}}},
      {"4179,1-1000", {{1, 1000}, {4179, 4179}}},
      {"1-5,6-9", {{1, 9}}},
      {"1-5,3-4", {{1, 5}}},
      {"7,7", {{7, 7}}},
      {"4294967295", {{4294967295u, 4294967295u}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseNumberList(row.text), row.ranges);
  }
  // One bad item refuses the whole list: "1," gives nothing rather than 1. 4294967296 is one past
  // the 32-bit range and must not wrap to 0.
  for (const char* bad : {"", ",", "1,", ",1", "0", "-1", "1-", "5-3", "1 - 3", " 1", "1e3", "+1",
                          "0x10", "4294967296", "1-2-3"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseNumberList(bad), std::nullopt);
  }
}

TEST(ParseRecordRange, ClosedOpenAndSingle) {
  EXPECT_EQ(ParseRecordRange("1-100"), (NumberRange{1, 100}));
  EXPECT_EQ(ParseRecordRange("50"), (NumberRange{50, 50}));
  // An open end is stored as the largest 32-bit number. There is no open start, so "-5" is refused
  // below.
  EXPECT_EQ(ParseRecordRange("50-"), (NumberRange{50, 4294967295u}));
  for (const char* bad : {"", "-", "-5", "0", "0-", "3-2", "1,2", "a"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseRecordRange(bad), std::nullopt);
  }
}

TEST(ConvertOptions, EachSelectionOrFilterMakesTheRunPartial) {
  EXPECT_TRUE(ConvertOptions{}.WholeDatabase());
  ConvertOptions options;
  // These settings change how a run works or reports, not which records it takes, so all of them
  // together still leave it whole.
  options.prune = options.keep_going = options.quiet = options.json = true;
  options.database = options.output = options.rejects = "x";
  options.jobs = 3;
  EXPECT_TRUE(options.WholeDatabase());
  // Each case starts from fresh defaults, so the one field set must make the run partial by
  // itself.
  const auto partial = [](auto set) {
    ConvertOptions changed;
    set(changed);
    return !changed.WholeDatabase();
  };
  EXPECT_TRUE(partial([](ConvertOptions& o) { o.records = NumberRange{1, 1}; }));
  EXPECT_TRUE(partial([](ConvertOptions& o) { o.numbers = {{1, 1}}; }));
  EXPECT_TRUE(partial([](ConvertOptions& o) { o.names = {"Ceres"}; }));
  EXPECT_TRUE(partial([](ConvertOptions& o) { o.names_from = "f"; }));
  EXPECT_TRUE(partial([](ConvertOptions& o) { o.numbered_only = true; }));
  EXPECT_TRUE(partial([](ConvertOptions& o) { o.brighter_than = 99.0; }));
}

}  // namespace
