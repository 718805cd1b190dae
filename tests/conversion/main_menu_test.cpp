// The main menu and single-asteroid mode on the scripted console: the menu
// screen, the answers that lead where, the search by name and by record
// number, the saved and not-found messages and the failures of a search.
#include "conversion/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_harness.h"
#include "conversion/database.h"
#include "conversion/elements.h"
#include "shell/console/line_edit.h"
#include "shell/startup/error_handling.h"
#include "textconv/arithmetic.h"
#include "textconv/number_format.h"
#include "textconv/number_parse.h"
#include "textconv/text_ops.h"

namespace {

using namespace conversion_fixtures;

const std::string kMenu =
    "Vantrel Version 3d\r\n\r\n"
    "Asteroid elements for planetarium programs - Vantrel project, December 2026\r\n\r\n"
    "\r\n\r\n\r\n\r\n"
    "Produce a Single ELM File...(S)\r\n\r\n"
    "Produce a Block of Elm Files...(B)\r\n\r\n";
const std::string kAsteroidQuestion =
    "\r\nInput the Name or Number(where appropriate) of the Asteroid   (* to END)\r\n\r\n";

std::string Progress(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    text += "searching for selection " + std::to_string(i) + " \r\n";
  }
  return text;
}

const std::string kWipe = std::string(47, ' ') + "\r\n";

TEST(MainMenu, ShowsTheMenuAndLeadsEachAnswerWhereItBelongs) {
  struct Row {
    const char* name;
    const char* keys;
    std::string transcript;
  } rows[] = {
      {"* at the asteroid question ends the menu", "s\r*\r",
       kMenu + "? s\r\n" + kAsteroidQuestion + "? *\r\n"},
      {"an empty asteroid answer shows the menu again, the database untouched",
       "S\r\rs\r*\r",
       kMenu + "? S\r\n" + kAsteroidQuestion + "? \r\n" + kMenu + "? s\r\n" +
           kAsteroidQuestion + "? *\r\n"},
      {"an empty menu answer is block mode", "\r*\r",
       kMenu + "? \r\n"},
      {"any other answer is block mode", "x\r*\r", kMenu + "? x\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const bool block = std::string(row.name).find("block") != std::string::npos;
    // Single mode has no database at all: opening it would fail. Block mode
    // counts its records for the explanation.
    ConversionRun fixture;
    if (block) fixture.PutDatabase(DatabaseBytes(FiveRecords()));
    const RunResult run = fixture.Start(MainMenu, row.keys);
    EXPECT_FALSE(run.status);
    EXPECT_FALSE(run.script_ended);
    EXPECT_EQ(run.transcript.substr(0, row.transcript.size()), row.transcript);
    if (block) {
      EXPECT_NE(run.transcript.find("A Block of ELM Data Files"), std::string::npos);
    } else {
      EXPECT_EQ(run.transcript, row.transcript);
    }
    EXPECT_TRUE(fixture.ElmFiles().empty());
  }
}

// Each search ends with its message on the screen for two seconds; the
// row-20 progress line is wiped before the pause.
TEST(MainMenu, SearchesByNameAndByRecordNumber) {
  struct Row {
    const char* answer;
    int last_count;          // the last progress count
    std::string message;     // printed after the progress lines
    std::string file;        // the file written, "" for none
    std::vector<std::string> screen_rows_20_to_22;
  } rows[] = {
      {"ceres", 1, "\r\nFile saved as 1.elm\r\n", "1.elm",
       {"", "", "File saved as 1.elm"}},
      {"vesta", 2, "\r\nFile saved as 4.elm\r\n", "4.elm",
       {"", "", "File saved as 4.elm"}},
      // The typed number is a record number, not the asteroid's number.
      {"4", 4, "\r\nFile saved as 153.elm\r\n", "153.elm",
       {"", "", "File saved as 153.elm"}},
      {"4.0", 4, "\r\nFile saved as 153.elm\r\n", "153.elm",
       {"", "", "File saved as 153.elm"}},
      // Unnumbered: named after its record, no empty line before.
      {"1927 la", 3, "File saved as 3.elm\r\n", "3.elm", {"", "File saved as 3.elm", ""}},
      // A longer name takes part with its first 18 characters.
      {"ABCDEFGHIJKLMNOPQRSTUVW", 4, "\r\nFile saved as 153.elm\r\n", "153.elm",
       {"", "", "File saved as 153.elm"}},
      // Cere is not Ceres; 4a is a name. The zero-filled read after the
      // last record is examined too: 6 counts for 5 records.
      {"Cere", 6, kWipe + "Asteroid...  Cere ... Not found in database\r\n", "",
       {"", "Asteroid...  Cere ... Not found in database", ""}},
      {"4a", 6, kWipe + "Asteroid...  4a ... Not found in database\r\n", "",
       {"", "Asteroid...  4a ... Not found in database", ""}},
      {"ZYXWVUTSRQPONMLKJIHGFEDCBA-Not", 6,
       kWipe + "Asteroid...  ZYXWVUTSRQPONMLKJIHGFEDCBA-Not ... Not found in database\r\n",
       "",
       {"", "Asteroid...  ZYXWVUTSRQPONMLKJIHGFEDCBA-Not ... Not found in database", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(FiveRecords()));
    const RunResult run = fixture.Start(MainMenu, "s\r" + std::string(row.answer) + "\rs\r*\r");
    ASSERT_FALSE(run.status);
    const std::string expected = kMenu + "? s\r\n" + kAsteroidQuestion + "? " + row.answer +
                                 "\r\n" + Progress(1, row.last_count) + row.message;
    EXPECT_EQ(run.transcript.substr(0, expected.size()), expected);
    // Found: the screen as the line is stamped, then as the pause begins.
    ASSERT_EQ(run.shots.size(), row.file.empty() ? 1u : 2u);
    if (!row.file.empty()) {
      EXPECT_EQ(run.shots[0][19],
                "         searching for selection " + std::to_string(row.last_count));
    }
    const std::vector<std::string>& shown = run.shots.back();
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 19, shown.begin() + 22),
              row.screen_rows_20_to_22);
    EXPECT_EQ(run.paused_milliseconds >= 2000 && run.paused_milliseconds < 2100, true)
        << run.paused_milliseconds;
    if (row.file.empty()) {
      EXPECT_TRUE(fixture.ElmFiles().empty());
    } else {
      EXPECT_EQ(fixture.ElmFiles(), std::vector<std::string>{row.file});
      EXPECT_EQ(fixture.ElmFile(row.file).size(), 163u);
    }
  }
}

TEST(MainMenu, WritesTheWorkedExampleByteForByteAndReplacesIt) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(FiveRecords()));
  WriteBytes(fixture.Elm() + "/1.elm", "an older file, longer than the new one would be......"
                                       "..............................................."
                                       "..............................................."
                                       "...............................................");
  const RunResult run = fixture.Start(MainMenu, "s\rCeres\rs\r*\r");
  EXPECT_FALSE(run.status);
  EXPECT_EQ(fixture.ElmFile("1.elm"), WorkedCeresFile());
  EXPECT_EQ(fixture.ElmFiles(), std::vector<std::string>{"1.elm"});
}

TEST(MainMenu, FailuresGoToTheConversionHandler) {
  struct Row {
    const char* name;
    std::vector<std::string> records;
    std::string keys;
    bool database;
    int status;
    std::string tail;  // the end of the transcript
    std::string error_line;  // the start of the line on standard error
  } rows[] = {
      {"record N + 1 is all zeros: division by zero", FiveRecords(), "s\r6\r", true, 1,
       "searching for selection 6 \r\n" + std::string(64, '_') +
           "\r\nError  11 \r\nSorry not come across this one before\r\n" +
           std::string(64, '_') + "\r\n\r\n\r\nSTOP in line 0 of module BRONKIV  at address ",
       "vantrel: Division by zero (error 11): record 6"},
      {"a zero semimajor axis", {WorkedCeresLine(), ZeroAxisLine()}, "s\reros\r", true, 1,
       "searching for selection 2 \r\n" + std::string(64, '_') + "\r\nError  11 \r\n",
       "vantrel: Division by zero (error 11): record 2"},
      {"the database vanished: the end without the report", {}, "s\rceres\r", false, 1,
       "? ceres\r\n\r\n\r\n" + std::string(63, '_') +
           "\r\nProgramme Error\r\n\r\nAsteroid element file ASTORB.DAT\r\n" +
           std::string(64, '_') + "\r\n",
       "vantrel: File not found (error 53)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun fixture;
    if (row.database) {
      fixture.PutDatabase(DatabaseBytes(row.records));
    } else {
      std::filesystem::create_directories(fixture.C() + "/data");
    }
    const RunResult run = fixture.Start(MainMenu, row.keys);
    ASSERT_TRUE(run.status);
    EXPECT_EQ(*run.status, row.status);
    ASSERT_EQ(run.error_lines.size(), 1u);
    EXPECT_EQ(run.error_lines[0].substr(0, row.error_line.size()), row.error_line);
    const std::size_t at = run.transcript.rfind(row.tail.substr(0, 20));
    ASSERT_NE(at, std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.substr(at, row.tail.size()), row.tail);
    EXPECT_TRUE(fixture.ElmFiles().empty());
  }
}

// "File saved as" holds after a power cut too: the disk is synced once the
// file is written, before the pause; a disk that cannot take it stops the
// run as a failed write does. A search that finds nothing syncs nothing.
TEST(MainMenu, ASavedFileIsOnTheDiskBeforeTheMenuComesBack) {
  struct Row {
    const char* name;
    const char* answer;
    int sync_failure;  // errno of the sync, 0 for none
    int syncs;
    bool stops;
  } rows[] = {
      {"found and synced", "Ceres", 0, 1, false},
      {"not found, nothing to sync", "Cere", 0, 0, false},
      {"the sync fails: the stop", "Ceres", EIO, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(FiveRecords()));
    if (row.sync_failure != 0) {
      fixture.faulty().FailNth(FsCall::kSyncFileSystem, 1, row.sync_failure);
    }
    const RunResult run =
        fixture.Start(MainMenu, "s\r" + std::string(row.answer) + "\rs\r*\r");
    EXPECT_EQ(fixture.faulty().Calls(FsCall::kSyncFileSystem), row.syncs);
    if (row.stops) {
      ASSERT_TRUE(run.status);
      EXPECT_EQ(*run.status, 1);
      ASSERT_EQ(run.error_lines.size(), 1u);
      EXPECT_EQ(run.error_lines[0].substr(0, 36), "vantrel: Device I/O error (error 57)");
    } else {
      EXPECT_FALSE(run.status);
      EXPECT_TRUE(run.error_lines.empty());
    }
  }
}

// ---- The scan beside a reference ----

// A search as its rules read, each step through the general routine: the
// reader, ParseAsteroidNumber of every record, both names upper-cased
// whole, the typed number parsed and compared with the counter held in
// single precision, the count as PrintNumber prints it. The menu's scan
// takes shortcuts (a number field of digits and blanks is not parsed, the
// counter counts whole, its text is carried); it must show and write what
// this says, and fail where and how this fails.
struct ReferenceScan {
  std::string shown;      // after the answer's line: the progress, then the message
  std::string file;       // the ELM file written, "" for none
  std::string error_line; // "" unless a failure ends the run
};

ReferenceScan ScanByTheRules(const std::string& database_path, const std::string& typed) {
  HostFileSystem host;
  Files files(host, DriveMap::FromVariables({}));
  const std::string answer = *TakeItem(typed);
  std::string selection(18, ' ');
  selection.replace(0, std::min<std::size_t>(answer.size(), 18), answer.substr(0, 18));
  const bool is_name = std::any_of(selection.begin(), selection.end(),
                                   [](char c) { return static_cast<unsigned char>(c) > 64; });
  ReferenceScan scan;
  auto database = OpenDatabaseAt(files, database_path);
  RecordBuffer buffer;
  float counter = 0;
  try {
    while (!database->AtDatabaseEnd()) {
      database->ReadRecord(RoundToInteger(Extended{counter} + 1, 32), buffer);
      counter = StoreSingle(Extended{counter} + 1);
      ParseAsteroidNumber(buffer);
      scan.shown += "searching for selection" + ConsoleNumberText(counter) + " \r\n";
      const bool match = UpperCase(ParseAsteroidName(buffer).view()) == UpperCase(selection) ||
                         (!is_name && counter == ParseNumber(selection));
      if (!match) continue;
      const AsteroidRecord record = ParseRecord(buffer);
      ComputeElements(record);
      const float number = record.AsteroidNumber != 0 ? record.AsteroidNumber : counter;
      scan.file = std::to_string(static_cast<long>(number)) + ".elm";
      scan.shown += (record.AsteroidNumber != 0 ? "\r\n" : "") + ("File saved as " + scan.file) + "\r\n";
      return scan;
    }
    scan.shown += kWipe + "Asteroid...  " + answer + " ... Not found in database\r\n";
  } catch (RaisedError& failure) {
    // A content failure that names nothing names the record being read.
    if (failure.detail.empty() && failure.file.empty() && failure.record == 0) {
      failure.record = static_cast<std::int64_t>(counter);
    }
    scan.error_line = FailureLineText(failure);
  }
  return scan;
}

// Record lines of the original layout with the name (columns 7-24) and the
// number field (1-5) given.
std::string EdgeRecord(const std::string& number, const std::string& name) {
  std::string line = FiveRecords()[0];
  SetNumber(line, 1, 5, number);
  SetName(line, name);
  return line;
}

TEST(MainMenu, TheScanShowsWritesAndFailsAsTheReferenceDoes) {
  const std::vector<std::string> edge = {
      EdgeRecord("1", "Ceres"),
      EdgeRecord("2", "ceres"),              // differs only in case: the first wins
      EdgeRecord("3", "\x84ko"),             // code page 850 a-umlaut, capital 0x8E
      EdgeRecord("4", "\x98" "ber"),            // y-umlaut, whose capital is plain Y
      EdgeRecord("5", " Juno"),              // a leading blank
      EdgeRecord("6", "12345"),              // digits: typed, a number that is a name
      EdgeRecord("7", "Pallas"),
      EdgeRecord("12.7", "Twelve"),          // read as 12
      EdgeRecord("\t  77", "Tabbed"),        // a tab before the number
      EdgeRecord("  0", "Zero"),             // unnumbered: named after its record
      EdgeRecord("11", "\xF0zz"),            // a byte of no pair stays as it is
      EdgeRecord("12", "ABCDEFGHIJKLMNOPQR"),  // all 18 columns
  };
  std::vector<std::string> misaligned = FiveRecords();
  misaligned[2] += "x";
  std::vector<std::string> bad_number = FiveRecords();
  SetNumber(bad_number[1], 1, 5, "1.5%");
  std::vector<std::string> bad_orbit = FiveRecords();
  SetNumber(bad_orbit[1], 158, 10, "1.5");  // an eccentricity no orbit has
  const std::string cut_last =
      DatabaseBytes({FiveRecords()[0], FiveRecords()[1]}) + FiveRecords()[2].substr(0, 150);
  std::vector<std::string> real_original, real_current;
  for (const std::string& line : RealLines()) {
    (line.size() == 266 ? real_original : real_current).push_back(line);
  }

  const std::vector<std::string> common = {
      "nothing at all", "Ceres", "CERES", "ceres", "vesta", "HILDA", "1927 la", "Cere", "4a",
      "1", "2", "3", "3.0", "+3", "3e0", "1 2", "0", "-1", "6", "7", "13", "14", "1e9",
      "Abcdefghijklmnopqrstu", "ABCDEFGHIJKLMNOPQRS", "&H3", "\"eros \""};
  struct Database {
    const char* name;
    std::string bytes;
    std::vector<std::string> answers;  // beside the common ones
  } databases[] = {
      {"edge records", DatabaseBytes(edge),
       {"\x8Eko", "\x84KO", "AKO", "yber", "YBER", "\x98" "BER", "juno", "\" juno\"", "\" Juno \"",
        "12345", "pallas   ", "twelve", "tabbed", "zero", "\xF0ZZ", "\xF0zz", "10", "11", "12"}},
      {"edge records, CR LF", DatabaseBytes(edge, "\r\n"), {"zero", "juno", "\" juno\""}},
      {"the current layout", DatabaseBytes(CurrentLayout(edge)), {"\x8Eko", "yber", "12345", "9"}},
      {"real records, original layout", DatabaseBytes(real_original), {}},
      {"real records, current layout", DatabaseBytes(real_current),
       {"Dioretsa", "phaethon", "aneas", "hungaria", "8", "9", "10", "11", "12"}},
      {"a misaligned record 3", DatabaseBytes(misaligned), {}},
      {"a number field that does not read in record 2", DatabaseBytes(bad_number), {}},
      {"an eccentricity of 1.5 in record 2", DatabaseBytes(bad_orbit), {}},
      {"a last record cut inside its columns", cut_last, {}},
      {"1005 records", DatabaseBytes(NumberedRecords(1005)), {"999", "1000", "1005", "1006", "1007"}},
  };
  for (const Database& database : databases) {
    SCOPED_TRACE(database.name);
    std::vector<std::string> answers = common;
    answers.insert(answers.end(), database.answers.begin(), database.answers.end());
    for (const std::string& typed : answers) {
      SCOPED_TRACE(typed);
      ConversionRun fixture;
      fixture.PutDatabase(database.bytes);
      const ReferenceScan expected =
          ScanByTheRules(fixture.C() + "/data/astorb.dat", typed);
      const RunResult run = fixture.Start(MainMenu, "s\r" + typed + "\rs\r*\r");
      const std::string shown = kMenu + "? s\r\n" + kAsteroidQuestion + "? " + typed + "\r\n" +
                                expected.shown;
      ASSERT_EQ(run.transcript.substr(0, shown.size()), shown);
      if (expected.error_line.empty()) {
        EXPECT_FALSE(run.status);
        EXPECT_TRUE(run.error_lines.empty());
      } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.error_lines, std::vector<std::string>{expected.error_line});
      }
      EXPECT_EQ(fixture.ElmFiles(),
                expected.file.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{expected.file});
    }
  }
}

}  // namespace
