// Block mode on the scripted console: its questions with the database's
// record count and their answer rules, the conversion screen with the name
// of each file written, the figures on a terminal and the summary line, the
// ways a run stops, the files it writes and its failures.
#include "conversion/block_mode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "conversion/conversion_harness.h"

namespace {

using namespace conversion_fixtures;

const std::vector<std::string> kQuestionRows = {
    "Vantrel Version 3d",
    "",
    "Asteroid elements for planetarium programs - Vantrel project, December 2026",
    "",
    "",
    "",
    "A Block of ELM Data Files",
    "",
    "Note the Asteroid (Start and End) numbers are the record numbers in the",
    "ASTORB.DAT file and not necessary the IAU number although they are for",
    "the first 5000 or so Asteroids",
    "",
    "To process all of the ASTEROID.DAT file enter START=1, END=5,",
    "at present there are 5 element sets in the file ASTORB.DAT",
    "",
    "When updateing the *.ELM files do not delete the old set but let the programme",
    "over write, this is much faster, especially as deleting 10,000+ files can take",
    "quite a time",
    "",
    "",
    std::string(69, '_'),
    "Input the Asteroid Start Number, Default=1  (* to END)",
};

std::vector<std::string> Rows(const RunResult& run, int first, int last) {
  return std::vector<std::string>(run.rows.begin() + first - 1, run.rows.begin() + last);
}

TEST(BlockMode, AsksForStartAndEnd) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(FiveRecords()));
  {
    const RunResult run = fixture.Start(BlockMode, "*\r");
    std::vector<std::string> expected = kQuestionRows;
    expected.push_back("? *");
    EXPECT_EQ(Rows(run, 1, 23), expected);
    EXPECT_FALSE(run.status);
  }
  {
    const RunResult run = fixture.Start(BlockMode, "5\r*\r");
    EXPECT_EQ(Rows(run, 20, 23),
              (std::vector<std::string>{"? 5", "", "Input the Asteroid End Number   (* to END)",
                                        "? *"}) );
    EXPECT_FALSE(run.status);
  }
  {
    // An empty end answer asks both again below, without clearing: on a
    // screen of 60 rows both rounds stand one above the other.
    fixture.screen_rows = 60;
    const RunResult run = fixture.Start(BlockMode, "5\r\r*\r");
    EXPECT_FALSE(run.status);
    const std::size_t first = run.transcript.find("A Block of ELM Data Files");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(run.transcript.find("A Block of ELM Data Files", first + 1), std::string::npos);
    EXPECT_NE(run.transcript.find("? 5\r\n\r\nInput the Asteroid End Number   (* to END)\r\n"
                                  "? \r\nVantrel Version 3d\r\n"),
              std::string::npos);
    EXPECT_EQ(Rows(run, 1, 22), kQuestionRows);
    EXPECT_EQ(Rows(run, 23, 26),
              (std::vector<std::string>{"? 5", "", "Input the Asteroid End Number   (* to END)",
                                        "?"}));  // rows are trimmed
    EXPECT_EQ(Rows(run, 27, 48), kQuestionRows);
    EXPECT_EQ(run.rows[48], "? *");
  }
  EXPECT_TRUE(fixture.ElmFiles().empty());
}

// The count is the database's own, a short last slot included.
TEST(BlockMode, TheExplanationGivesTheRecordsInTheDatabase) {
  std::vector<std::string> records;
  for (int i = 0; i < 12; ++i) records.push_back(WorkedCeresLine());
  std::string bytes = DatabaseBytes(records);
  bytes.pop_back();  // the last line without its line end
  ConversionRun fixture;
  fixture.PutDatabase(bytes);
  const RunResult run = fixture.Start(BlockMode, "*\r");
  EXPECT_EQ(Rows(run, 13, 14),
            (std::vector<std::string>{
                "To process all of the ASTEROID.DAT file enter START=1, END=12,",
                "at present there are 12 element sets in the file ASTORB.DAT"}));
}

TEST(BlockMode, ConvertsTheRangeAndStopsWhereItShould) {
  // Records 1 to 5: 1 Ceres, 4 Vesta, 1927 LA (unnumbered), 153, 434.
  struct Row {
    const char* name;
    std::string keys;
    std::vector<std::string> files;  // in ElmDir afterwards
    std::vector<std::string> paths;  // every name shown on row 10, in order
    std::string summary;             // the line after them ("" for none)
  } rows[] = {
      {"1 to 3: the unnumbered third is named after its record", "1\r3\r",
       {"1.elm", "3.elm", "4.elm"}, {"1.elm", "4.elm", "3.elm"},
       "3 files written in 0.0 s, done to record 3"},
      {"empty start", "\r2\r", {"1.elm", "4.elm"}, {"1.elm", "4.elm"},
       "2 files written in 0.0 s, done to record 2"},
      {"start 0", "0\r1\r", {"1.elm"}, {"1.elm"}, "1 file written in 0.0 s, done to record 1"},
      {"start -5", "-5\r1\r", {"1.elm"}, {"1.elm"}, "1 file written in 0.0 s, done to record 1"},
      {"start 0.5", "0.5\r1\r", {"1.elm"}, {"1.elm"}, "1 file written in 0.0 s, done to record 1"},
      {"start without a number", "abc\r1\r", {"1.elm"}, {"1.elm"},
       "1 file written in 0.0 s, done to record 1"},
      {"end below the start", "4\r2\r", {"153.elm"}, {"153.elm"},
       "1 file written in 0.0 s, done to record 4"},
      {"end without a number", "2\rnone\r", {"4.elm"}, {"4.elm"},
       "1 file written in 0.0 s, done to record 2"},
      // The zero-filled record after the last ends the run: it is not
      // shown, nothing is written for it.
      {"end beyond the file", "4\r50000\r", {"153.elm", "434.elm"}, {"153.elm", "434.elm"},
       "2 files written in 0.0 s, done to the end of the file"},
      {"start beyond the file", "7\r9\r", {}, {},
       "0 files written in 0.0 s, done to the end of the file"},
      // r = 1.5, 2.5, 3.5 reads records 2, 2 and 4 (ties to even).
      {"fractional start", "1.5\r4\r", {"153.elm", "4.elm"}, {"4.elm", "4.elm", "153.elm"},
       "3 files written in 0.0 s, done to record 3.5"},
      {"fractional record of an unnumbered asteroid", "3.4\r3\r", {"3.4.elm"}, {"3.4.elm"},
       "1 file written in 0.0 s, done to record 3.4"},
      // Keys typed ahead wait in the buffer: one is taken after each file.
      {"Z after the end answer", "1\r5\rZ", {"1.elm"}, {"1.elm"},
       "1 file written in 0.0 s, stopped at record 1"},
      {"z behind another key", "1\r5\rxz", {"1.elm", "4.elm"}, {"1.elm", "4.elm"},
       "2 files written in 0.0 s, stopped at record 2"},
      {"Ctrl+C stops like Z", "1\r5\rx<C-c>", {"1.elm", "4.elm"}, {"1.elm", "4.elm"},
       "2 files written in 0.0 s, stopped at record 2 with Ctrl+C"},
      {"* as the end answer", "1\r*\r", {}, {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(FiveRecords()));
    const RunResult run = fixture.Start(BlockMode, row.keys);
    EXPECT_FALSE(run.status);
    EXPECT_FALSE(run.script_ended);
    EXPECT_TRUE(run.error_lines.empty());
    EXPECT_EQ(fixture.ElmFiles(), row.files);
    if (row.summary.empty()) {
      EXPECT_EQ(run.transcript.find("Z to stop processing"), std::string::npos);
      continue;
    }
    // Redirected: the screen's lines one after the other.
    std::string tail = "\r\n   Z to stop processing\r\nSaving\r\n";
    for (const std::string& path : row.paths) tail += "c:\\elm\\" + path + "\r\n";
    tail += row.summary + "\r\n";
    ASSERT_GE(run.transcript.size(), tail.size());
    EXPECT_EQ(run.transcript.substr(run.transcript.size() - tail.size()), tail);
    // The screen: the last name on row 10 from column 18, the summary below.
    EXPECT_EQ(run.rows[7], "            Z to stop processing");
    EXPECT_EQ(run.rows[9], row.paths.empty() ? "         Saving"
                                             : "         Saving  c:\\elm\\" + row.paths.back());
    EXPECT_EQ(run.rows[10], row.summary);
    EXPECT_EQ(run.rows[5], "");  // no figures: the screen is not on a terminal
  }
}

// Row 6 of the conversion screen each time it changed: at each file's
// stamp, then at the end.
std::vector<std::string> FiguresShown(const RunResult& run) {
  std::vector<std::string> figures;
  auto add = [&](const std::vector<std::string>& rows) {
    if (rows.size() > 5 && rows[7] == "            Z to stop processing" &&
        (figures.empty() || figures.back() != rows[5])) {
      figures.push_back(rows[5]);
    }
  };
  for (const auto& shot : run.shots) add(shot);
  add(run.rows);
  return figures;
}

// On a terminal, row 6 holds the records done of the run's records, the
// share, and after a second of work files per second and the time left,
// drawn at the start, on the clock (every quarter of a second, not per
// record) and once at the end. Here each file takes a fifth of a second.
TEST(BlockMode, ATerminalShowsTheFiguresOnTheClock) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(FiveRecords()));
  fixture.terminal = true;
  fixture.milliseconds_per_file = 200;
  const RunResult run = fixture.Start(BlockMode, "1\r99\r");
  EXPECT_FALSE(run.status);
  EXPECT_EQ(FiguresShown(run), (std::vector<std::string>{
                         "         0 of 5 records    0.0 %",
                         "         2 of 5 records   40.0 %",
                         "         4 of 5 records   80.0 %",
                         "         5 of 5 records  100.0 %   5.0 files/s   0:00 left",
                     }));
  EXPECT_EQ(run.rows[9], "         Saving  c:\\elm\\434.elm");
  EXPECT_EQ(run.rows[10], "5 files written in 1.0 s, 5.0 files/s, done to the end of the file");
}

// An end or a start far past any file (1e30 reads as a single) counts the
// run's records from the file, as a near one does.
TEST(BlockMode, AnEndFarPastTheFileCountsTheRunFromTheFile) {
  struct Row {
    const char* name;
    const char* keys;
    std::vector<std::string> figures;
  } rows[] = {
      {"end 1e30", "1\r1e30\r",
       {"         0 of 5 records    0.0 %", "         5 of 5 records  100.0 %"}},
      {"start and end 1e30", "1e30\r1e30\r", {"         0 of 0 records  100.0 %"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(FiveRecords()));
    fixture.terminal = true;
    EXPECT_EQ(FiguresShown(fixture.Start(BlockMode, row.keys)), row.figures);
  }
}

// 153.elm, then 1.elm: on a terminal nothing of the longer name stays
// behind the shorter one.
TEST(BlockMode, AShorterNameLeavesNothingOfTheOneBefore) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes({FiveRecords()[3], FiveRecords()[0]}));
  fixture.terminal = true;
  const RunResult run = fixture.Start(BlockMode, "1\r2\r");
  EXPECT_EQ(run.rows[9], "         Saving  c:\\elm\\1.elm");
}

TEST(BlockMode, WritesTheSameFilesFromEitherLayoutAndReplacesOldOnes) {
  ConversionRun original, current;
  original.PutDatabase(DatabaseBytes(FiveRecords()));
  current.PutDatabase(DatabaseBytes(CurrentLayout(FiveRecords())));
  WriteBytes(original.Elm() + "/1.elm", "old");
  original.Start(BlockMode, "1\r5\r");
  current.Start(BlockMode, "1\r5\r");
  const std::vector<std::string> names = {"1.elm", "153.elm", "3.elm", "4.elm", "434.elm"};
  ASSERT_EQ(original.ElmFiles(), names);
  ASSERT_EQ(current.ElmFiles(), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(original.ElmFile(name), current.ElmFile(name));
    EXPECT_EQ(original.ElmFile(name).size(), 163u);
  }
  EXPECT_EQ(original.ElmFile("1.elm"), WorkedCeresFile());
  // Unnumbered: the number slot stays blank; 12.34567891 AU is cut to 10 columns.
  EXPECT_EQ(original.ElmFile("3.elm").substr(0, 22), "1927 LA             0 ");
  EXPECT_EQ(original.ElmFile("434.elm").substr(39, 10), "12.3456789");
  EXPECT_EQ(original.ElmFile("153.elm").substr(0, 10), "Abcdefghij");
}

TEST(BlockMode, FailuresStopTheRunAndKeepEarlierFiles) {
  struct Row {
    const char* name;
    std::vector<std::string> records;
    std::string keys;
    std::vector<std::string> files;
    std::string message;
  } rows[] = {
      // The summary comes before the handler's message.
      {"zero semimajor axis in the third record",
       {WorkedCeresLine(), OriginalFromCurrent(RealLine("     4 Vesta", 267)), ZeroAxisLine()},
       "1\r3\r", {"1.elm", "4.elm"},
       "c:\\elm\\433.elm\r\n2 files written in 0.0 s, failed at record 3\r\n" +
           std::string(64, '_') + "\r\nError  11 \r\nSorry not come across this one before\r\n"},
      {"start beyond a 32-bit offset", {WorkedCeresLine()}, "16086021\r16086022\r", {},
       std::string(64, '-') +
           "\r\n\r\nIncorrect Starting Data Please Try Again...could be negative values?\r\n"},
      {"start beyond the single range", {WorkedCeresLine()}, "1E39\r2\r", {},
       std::string(64, '_') + "\r\nError  6 \r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConversionRun fixture;
    fixture.PutDatabase(DatabaseBytes(row.records));
    const RunResult run = fixture.Start(BlockMode, row.keys);
    ASSERT_TRUE(run.status);
    EXPECT_EQ(*run.status, 1);  // the stop after an error's message
    EXPECT_EQ(run.error_lines.size(), 1u);
    EXPECT_NE(run.transcript.find(row.message), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("STOP in line 0 of module BRONKIV  at address "),
              std::string::npos);
    EXPECT_EQ(fixture.ElmFiles(), row.files);
  }
}

// Z comes after the second file; the third record, which the reader has
// already found bad, is past the stopping point: no message, no file.
TEST(BlockMode, ZJustBeforeABadRecordEndsTheRunQuietly) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(
      {WorkedCeresLine(), OriginalFromCurrent(RealLine("     4 Vesta", 267)), ZeroAxisLine()}));
  const RunResult run = fixture.Start(BlockMode, "1\r3\r<None>Z");
  EXPECT_FALSE(run.status);  // returned: the normal end follows
  EXPECT_EQ(run.transcript.find("Error"), std::string::npos) << run.transcript;
  EXPECT_EQ(run.transcript.find("STOP"), std::string::npos);
  EXPECT_EQ(fixture.ElmFiles(), (std::vector<std::string>{"1.elm", "4.elm"}));
}

// The disk fills while the second file is written: the run stops with the
// handler's message, the first file is complete, the second keeps its old
// content and no temporary file is left.
TEST(BlockMode, DiskFullKeepsEveryFileWholeOrOld) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(FiveRecords()));
  WriteBytes(fixture.Elm() + "/4.elm", "old");
  fixture.faulty().FailNth(FsCall::kWrite, 2, ENOSPC);
  const RunResult run = fixture.Start(BlockMode, "1\r3\r");
  ASSERT_TRUE(run.status);
  EXPECT_EQ(*run.status, 1);
  EXPECT_EQ(run.error_lines,
            std::vector<std::string>{"vantrel: Disk full (error 61): " + fixture.Elm() + "/4.elm"});
  EXPECT_NE(run.transcript.find("c:\\elm\\4.elm\r\n1 file written in 0.0 s, failed at record 2\r\n" +
                                std::string(64, '_') +
                                "\r\nProgramme Error\r\n\r\nDisk Full\r\n" +
                                std::string(64, '_') + "\r\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(fixture.ElmFiles(), (std::vector<std::string>{"1.elm", "4.elm"}));
  EXPECT_EQ(fixture.ElmFile("1.elm"), WorkedCeresFile());
  EXPECT_EQ(fixture.ElmFile("4.elm"), "old");
}

TEST(BlockMode, ElmDirectoryMissing) {
  ConversionRun fixture;
  fixture.PutDatabase(DatabaseBytes(FiveRecords()));
  const RunResult run = fixture.Start(BlockMode, "1\r2\r", "c:\\data", "c:\\nowhere");
  ASSERT_TRUE(run.status);
  EXPECT_NE(run.transcript.find("c:\\nowhere\\1.elm\r\n0 files written in 0.0 s, failed at record 1\r\n" +
                                std::string(64, '_') +
                                "\r\nError  76 \r\n"),
            std::string::npos)
      << run.transcript;
}

}  // namespace
