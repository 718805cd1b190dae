// The selection predicate of `vantrel convert`: record range, number and
// name lists (either takes a record), the filters, and the names of a
// --names-from file.
#include "conversion/convert_selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks which records a selection takes, using small records built in memory instead of a
// database. Options and names from a file are merged into one selection, and tables of rows then
// ask it about one record at a time. The last test notes records from several threads in one
// shared matches object and, once they have joined, asks which entries were never met.
AsteroidRecord Record(float number, std::string_view name, float magnitude = 10) {
  AsteroidRecord record;
  record.AsteroidNumber = number;
  record.AsteroidName.chars.fill(' ');
  // Copies at most 18 characters without a terminator; the blanks filled in first pad a shorter
  // name.
  std::memcpy(record.AsteroidName.chars.data(), name.data(), std::min<std::size_t>(name.size(), 18));
  record.AbsMagnitude = magnitude;
  return record;
}

ConvertOptions WithNames(std::vector<std::string> names) {
  ConvertOptions options;
  options.names = std::move(names);
  return options;
}

struct Row {
  const char* what;
  float number;
  const char* name;
  float magnitude;
  std::uint32_t record;  // where it lies: never what the lists look at
  bool selected;
};

void CheckRows(const RecordSelection& selection, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(IsSelected(selection, Record(row.number, row.name, row.magnitude)), row.selected);
  }
}

TEST(IsSelected, EverythingWithoutOptions) {
  EXPECT_TRUE(SelectsAll(MakeSelection(ConvertOptions{}, {})));
  CheckRows(MakeSelection(ConvertOptions{}, {}),
            {{"numbered", 1, "Ceres", 3.34f, 1, true},
             {"unnumbered", 0, "1999 AB", 18, 600000, true},
             {"last record number", 0, "", 0, 0xFFFFFFFFu, true}});
}

TEST(IsSelected, NumbersAreAsteroidNumbersNotRecordNumbers) {
  ConvertOptions options;
  options.numbers = *ParseNumberList("1-3,4179");
  EXPECT_FALSE(SelectsAll(MakeSelection(options, {})));
  // Both ends of a range belong to it, so 1-3 takes 3 and leaves 4. The unnumbered record, whose
  // number is 0, matches no entry even when it lies on record 1.
  CheckRows(MakeSelection(options, {}),
            {{"in the range", 2, "Pallas", 4, 900, true},
             {"range end", 3, "Juno", 5, 3, true},
             {"between", 4, "Vesta", 3, 4, false},
             {"single", 4179, "Toutatis", 15, 4179, true},
             {"record number 2, asteroid 5", 5, "Astraea", 6, 2, false},
             {"unnumbered on record 1", 0, "1999 AB", 18, 1, false},
             {"negative number field", -4, "X", 10, 1, false}});
}

TEST(IsSelected, NamesMatchAsTheSearchDoesOverEighteenColumns) {
  // The last name has 22 characters, more than a record can hold. Only its first 18, "A Name Of
  // Twenty C", are compared, or a long name could never match. Shorter names must match whole.
  const RecordSelection selection =
      MakeSelection(WithNames({"ceres", "1999 ab", "A Name Of Twenty Chars"}), {});
  CheckRows(selection, {{"any case", 1, "Ceres", 3, 1, true},
                        {"provisional designation", 0, "1999 AB", 18, 7, true},
                        {"a prefix is not the name", 1, "Cere", 3, 1, false},
                        {"longer than the typed name", 1, "Ceresa", 3, 1, false},
                        {"first 18 characters of a long name", 5, "A Name Of Twenty C", 10, 5, true},
                        {"another", 4, "Vesta", 3, 4, false}});
}

TEST(IsSelected, NamesAndNumbersAddUpFiltersNarrow) {
  ConvertOptions options = WithNames({"Vesta"});
  options.numbers = {{1, 2}};
  CheckRows(MakeSelection(options, {}), {{"by number", 2, "Pallas", 4, 2, true},
                                         {"by name", 4, "Vesta", 3, 4, true},
                                         {"neither", 3, "Juno", 5, 3, false}});
  // The lists stay as they were, and the limit is applied on top. Larger magnitudes are fainter,
  // so Pallas at 4 now fails although its number is listed, while Vesta at 3 passes.
  options.brighter_than = 3.5;
  CheckRows(MakeSelection(options, {}), {{"by number but too faint", 2, "Pallas", 4, 2, false},
                                         {"by name and bright", 4, "Vesta", 3, 4, true}});
}

TEST(IsSelected, NumberedOnlyAndBrighterThan) {
  ConvertOptions options;
  options.numbered_only = true;
  CheckRows(MakeSelection(options, {}),
            {{"numbered", 433, "Eros", 10, 433, true}, {"unnumbered", 0, "1999 AB", 18, 9, false}});
  // Resets the options so that the magnitude limit alone decides the next rows.
  options = {};
  // The limit itself is included. 15.25, 15.5 and 15.75 are exact in binary, so the equal row is
  // not blurred by rounding.
  options.brighter_than = 15.5;
  CheckRows(MakeSelection(options, {}), {{"brighter", 1, "A", 15.25f, 1, true},
                                         {"equal", 1, "A", 15.5f, 1, true},
                                         {"fainter", 1, "A", 15.75f, 1, false}});
}

TEST(IsSelected, NamesFromAFileAddToTheList) {
  // One text mixes a CRLF ending, a blank line, outer spaces and a last line without a line break.
  const std::vector<std::string> from_file = NamesFromText("Pallas\r\n\n  Juno  \nvesta");
  EXPECT_EQ(from_file, (std::vector<std::string>{"Pallas", "Juno", "vesta"}));
  const RecordSelection selection = MakeSelection(WithNames({"Ceres"}), from_file);
  CheckRows(selection, {{"from the option", 1, "Ceres", 3, 1, true},
                        {"from the file", 3, "Juno", 5, 3, true},
                        {"file, other case", 4, "Vesta", 3, 4, true},
                        {"listed nowhere", 5, "Astraea", 6, 5, false}});
}

TEST(NamesFromText, LinesTrimmedEmptyOnesSkipped) {
  struct TextRow {
    const char* text;
    std::vector<std::string> names;
  };
  // Trimming takes spaces, tabs and carriage returns off the ends only; the space inside "1999 AB"
  // is part of the name.
  for (const TextRow& row : std::vector<TextRow>{
           {"", {}},
           {"\n\r\n  \n", {}},
           {"Ceres", {"Ceres"}},
           {"Ceres\n", {"Ceres"}},
           {" 1999 AB \r\n\tEros\t", {"1999 AB", "Eros"}},
       }) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(NamesFromText(row.text), row.names);
  }
}

// What no record matched, noted from several workers at once: a range
// counts when any number in it was read, a name in any case.
TEST(SelectionMatches, NamesTheEntriesNoRecordMatched) {
  // "ceres" and "CERES" are the same name to the selection, which matters for the full list at the
  // end.
  ConvertOptions options = WithNames({"Plutoxx", "ceres", "Vesta", "CERES"});
  options.numbers = *ParseNumberList("4,10-20,30-40,99999");
  const RecordSelection selection = MakeSelection(options, {"1927 la"});
  SelectionMatches matches(selection);
  const std::vector<AsteroidRecord> read = {Record(1, "Ceres"), Record(4, "Vesta"),
                                            Record(15, "Ilse"), Record(0, "1927 LA")};
  std::vector<std::thread> workers;
  // The threads share one matches object and hold references into the vector, so both must stay
  // alive and the vector unchanged until the joins.
  for (const AsteroidRecord& record : read) {
    workers.emplace_back([&matches, &record] { matches.Note(record); });
  }
  // Joining first means every note is in before the question is asked; destroying a thread that is
  // still joinable would also end the program.
  for (std::thread& worker : workers) worker.join();
  // 15 is enough to count 10-20 as met, and Vesta meets both its name and the number 4. What is
  // left comes names first, then numbers.
  EXPECT_EQ(matches.Unmatched(), (std::vector<std::string>{"Plutoxx", "30-40", "99999"}));
  // Notes belong to the matches object and not to the selection, so a new one reports every entry.
  // The repeated name appears once, in its first spelling, and the names are sorted without regard
  // to case.
  EXPECT_EQ(SelectionMatches(selection).Unmatched(),
            (std::vector<std::string>{"1927 la", "ceres", "Plutoxx", "Vesta", "4", "10-20",
                                      "30-40", "99999"}));
}

}  // namespace
