#include "conversion/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <csignal>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "conversion/block_mode.h"
#include "conversion/conversion_fixtures.h"
#include "conversion/conversion_harness.h"
#include "conversion/main_menu.h"
#include "shell/base/program_end.h"
#include "shell/base/signals.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "support/expect_raises.h"
#include "support/faulty_file_system.h"
#include "support/gzip_bytes.h"
#include "support/piped_standard_input.h"
#include "textconv/error_code.h"

namespace {

using conversion_fixtures::BufferOf;
using conversion_fixtures::DatabaseBytes;
using conversion_fixtures::RealLine;
using conversion_fixtures::RealLines;
using conversion_fixtures::ReadBytes;
using conversion_fixtures::OriginalFromCurrent;
using conversion_fixtures::TempDir;
using conversion_fixtures::WriteBytes;

// Takes length bytes as they are, zeros included, so a comparison also sees the zero fill behind a
// short record. The length must not exceed the buffer's size, because nothing here checks it.
std::string BufferText(const RecordBuffer& buffer, std::size_t length) {
  return std::string(buffer.bytes.data(), length);
}

// The columns a record always leaves blank between its fields, in either
// layout (a 267-character record has them one column further right).
constexpr int kOriginalBlanks[] = {105, 114, 125, 136, 157, 181, 190, 198, 207, 216, 224, 250};

// `record` with those columns blank.
std::string Blanked(std::string record) {
  const int shift = record.size() == 267 ? 1 : 0;
  for (const int column : kOriginalBlanks) {
    record[static_cast<std::size_t>(column + shift - 1)] = ' ';
  }
  return record;
}

// Record i of a synthetic 266-character database: its number in columns
// 1-5, then a recognisable filler, blank where every record is.
std::string SyntheticRecord(int i) {
  std::string record(266, static_cast<char>('a' + i));
  const std::string number = std::to_string(i);
  record.replace(5 - number.size(), number.size(), number);
  record[5] = ' ';
  return Blanked(record);
}

// The code and the detail a step raised; kNone and "" when it raised nothing.
RaisedError FailureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const RaisedError& failure) {
    return failure;
  }
  return {ErrorCode::kNone, ""};
}

// Shared by the tests that need no injected faults. It lives until the program exits, so databases
// opened on it cannot outlive it.
HostFileSystem host_file_system;

// Host paths need no drive.
std::unique_ptr<::Database> OpenOn(FileSystem& file_system, const std::string& path) {
  // This object is gone when the function returns, so the database has to work without it. The
  // file system is different: later reads still go through it, so callers declare it before the
  // database.
  Files files(file_system, DriveMap::FromVariables({}));
  return OpenDatabaseAt(files, path);
}

std::unique_ptr<::Database> Open(const std::string& path) { return OpenOn(host_file_system, path); }

// A slot is the record plus its line end, so 266 characters give 267 with LF and 268 with CR LF.
// The slot length alone therefore does not tell the layout: 268 is also a current record with LF.
TEST(DetectLayout, TellsTheLayoutFromTheFirstLine) {
  struct Row {
    const char* name;
    std::string start;
    // True when start is the complete file, false when more bytes follow it. Only a complete file
    // lets a line without a line end be measured, and a lone CR at its very end then counts as a
    // cut-off CR LF: 267 characters and a CR give a slot of 269.
    bool whole_file;
    RecordLayout layout;
    int slot_length;
  } rows[] = {
      {"266 + LF", std::string(266, 'x') + "\nmore", false, RecordLayout::kOriginal, 267},
      {"266 + CR LF", std::string(266, 'x') + "\r\nmore", false, RecordLayout::kOriginal, 268},
      {"267 + LF", std::string(267, 'x') + "\nmore", false, RecordLayout::kCurrent, 268},
      {"267 + CR LF", std::string(267, 'x') + "\r\n", true, RecordLayout::kCurrent, 269},
      {"empty", "", true, RecordLayout::kOriginal, 267},
      {"one line, no line end", std::string(266, 'x'), true, RecordLayout::kOriginal, 267},
      {"one line, CR at the end", std::string(267, 'x') + "\r", true, RecordLayout::kCurrent, 269},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts at a value no row expects, so a call that forgot to set the slot length would fail
    // the check below.
    int slot_length = 0;
    EXPECT_EQ(DetectLayout(row.start, row.whole_file, slot_length), row.layout);
    EXPECT_EQ(slot_length, row.slot_length);
  }
}

// Guessing the columns of any other first line writes wrong orbits over
// good files: it is refused, naming its length.
TEST(DetectLayout, RefusesAFirstLineOfNeitherLayout) {
  struct Row {
    const char* name;
    std::string start;
    bool whole_file;
    std::string detail;
  } rows[] = {
      {"header line", "Number Name Orbit computer H G\n" + std::string(267, 'x') + "\n", false,
       "first line has 30 characters; 266 or 267 expected"},
      {"268 + LF", std::string(268, 'x') + "\n", true,
       "first line has 268 characters; 266 or 267 expected"},
      {"300 + CR LF", std::string(300, 'x') + "\r\n", true,
       "first line has 300 characters; 266 or 267 expected"},
      {"265 + LF", std::string(265, 'x') + "\n" + std::string(266, 'x'), false,
       "first line has 265 characters; 266 or 267 expected"},
      {"empty first line", "\n" + std::string(266, 'x') + "\n", false,
       "first line has 0 characters; 266 or 267 expected"},
      {"CR alone", std::string(266, 'x') + "\r" + std::string(100, 'y'), true,
       "first line has 367 characters; 266 or 267 expected"},
      {"no line end in sight", std::string(4096, 'x'), false,
       "first line has more than 4096 characters; 266 or 267 expected"},
      {"one short line", "abc", true, "first line has 3 characters; 266 or 267 expected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int slot_length = 0;
    const RaisedError failure =
        FailureOf([&] { DetectLayout(row.start, row.whole_file, slot_length); });
    EXPECT_EQ(failure.code, ErrorCode::kIllegalFunctionCall);
    EXPECT_EQ(ShownDetail(failure), row.detail);
  }
}

// The end flag reports the last read only: clear after opening, set by a
// short read, cleared again by a full one; missing bytes are zero.
TEST(ReadRecord, EndRuleOnWholeSlotsShortSlotsAndEmptyFiles) {
  TempDir dir;
  const std::string whole = DatabaseBytes({SyntheticRecord(1), SyntheticRecord(2), SyntheticRecord(3)});
  // Keeps two whole 267-byte slots and 265 bytes of the third, 799 bytes in all. The third record
  // thus lacks its last character as well as its line end.
  std::string short_last = whole.substr(0, 2 * 267 + 265);
  struct Read {
    int n;
    int delivered;  // bytes of the record that came from the file
    bool at_end;
  };
  // The reads of a row run in order on one open database, because the flag depends on the read
  // before. Reading record 3 of 3 in full leaves the flag clear; it takes the empty read of record
  // 4 to set it, and going back to record 2 clears it again.
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<Read> reads;
  } rows[] = {
      {"3 x 267 bytes", whole, {{1, 266, false}, {2, 266, false}, {3, 266, false}, {4, 0, true}, {2, 266, false}}},
      {"last slot 265 bytes", short_last, {{3, 265, true}, {1, 266, false}, {3, 265, true}}},
      {"empty file", "", {{1, 0, true}, {1, 0, true}}},
      {"far beyond the end", whole, {{1000, 0, true}, {16086020, 0, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", row.bytes);
    auto database = Open(dir / "astorb.dat");
    // Holds for the empty file too: the end is found by a read, not by opening.
    EXPECT_FALSE(database->AtDatabaseEnd());
    for (const Read& read : row.reads) {
      SCOPED_TRACE(read.n);
      RecordBuffer buffer;
      // Fills the buffer with a byte that no record contains, so places the read failed to
      // overwrite cannot pass for the expected zeros.
      buffer.bytes.fill('?');
      database->ReadRecord(read.n, buffer);
      EXPECT_EQ(database->AtDatabaseEnd(), read.at_end);
      // The test on delivered also keeps large numbers away from SyntheticRecord, which throws for
      // more than five digits, as in 16086020.
      std::string expected = read.delivered > 0
                                 ? SyntheticRecord(read.n).substr(0, read.delivered)
                                 : std::string();
      // An original record has 266 characters, so byte 267 is expected to be zero even after a
      // full read.
      expected.resize(267, '\0');
      EXPECT_EQ(BufferText(buffer, 267), expected);
    }
  }
}

// The line end is checked, never copied: the buffer of an original record
// ends in a zero byte.
TEST(ReadRecord, NeverCopiesTheLineEndOfASlot) {
  TempDir dir;
  for (const std::string& line_end : {std::string("\n"), std::string("\r\n")}) {
    SCOPED_TRACE(line_end.size());
    WriteBytes(dir / "astorb.dat",
               DatabaseBytes({SyntheticRecord(1), SyntheticRecord(2), SyntheticRecord(3)}, line_end));
    auto database = Open(dir / "astorb.dat");
    // The slot length follows the line end of the first line, 267 or 268 here, and every later
    // record is located by it.
    EXPECT_EQ(database->SlotLength(), 266 + static_cast<int>(line_end.size()));
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      RecordBuffer buffer;
      database->ReadRecord(n, buffer);
      EXPECT_EQ(BufferText(buffer, 266), SyntheticRecord(n));
      // This byte is where an LF, or the CR of a CR LF, would land if the read copied one byte
      // more than the record.
      EXPECT_EQ(buffer.bytes[266], '\0');
      EXPECT_FALSE(database->AtDatabaseEnd());
    }
  }
}

// A slot without its line end in place puts this record and every later
// one out of their columns: the read stops there, naming the record, and
// the records before it read as they are.
TEST(ReadRecord, StopsAtASlotWithoutItsLineEnd) {
  TempDir dir;
  const std::string a = SyntheticRecord(1), b = SyntheticRecord(2), c = SyntheticRecord(3);
  const std::string current = " " + a;
  struct Row {
    const char* name;
    std::string bytes;
    std::int32_t bad;
    std::string detail;
  } rows[] = {
      {"a character too many", a + "\n" + b + "x\n" + c + "\n", 2,
       "record 2: more than 266 characters; 266 expected"},
      {"a character too few", a + "\n" + b.substr(1) + "\n" + c + "\n" + c + "\n", 2,
       "record 2: 265 characters; 266 expected"},
      {"an LF line in a CR LF file", a + "\r\n" + b + "\n" + c + "\r\n", 2,
       "record 2: ends in LF; the lines end in CR LF"},
      {"a CR LF line in an LF file", a + "\n" + b + "\r\n" + c + "\n", 2,
       "record 2: ends in CR LF; the lines end in LF"},
      {"the 267th byte overwritten", a + "\n" + b + "\n" + c + "Y" + c + "\n", 3,
       "record 3: more than 266 characters; 266 expected"},
      {"an original line among current ones", current + "\n" + current + "\n" + b + "\n" + current + "\n", 3,
       "record 3: 266 characters; 267 expected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", row.bytes);
    auto database = Open(dir / "astorb.dat");
    RecordBuffer buffer;
    for (std::int32_t n = 1; n < row.bad; ++n) {
      EXPECT_RAISES(database->ReadRecord(n, buffer), ErrorCode::kNone) << n;
    }
    const RecordBuffer before = buffer;
    const RaisedError failure = FailureOf([&] { database->ReadRecord(row.bad, buffer); });
    EXPECT_EQ(failure.code, ErrorCode::kIllegalFunctionCall);
    EXPECT_EQ(ShownDetail(failure), row.detail);
    EXPECT_EQ(buffer, before);
  }
}

// The last record may lack its line end or its trailing blanks (editors
// trim them) as long as every column the conversion reads is there; cut
// inside those columns it would convert with a cut value.
TEST(ReadRecord, ALastRecordCutInsideTheReadColumnsIsRefused) {
  TempDir dir;
  const std::string a = SyntheticRecord(1), b = SyntheticRecord(2);
  const std::string current = " " + a;
  struct Row {
    const char* name;
    std::string bytes;
    int delivered;  // of the last record; -1 when it is refused
    std::string detail;
  } rows[] = {
      {"no final line end", a + "\n" + b, 266, ""},
      {"no final CR LF", a + "\r\n" + b, 266, ""},
      {"CR without its LF at the end", a + "\r\n" + b + "\r", 266, ""},
      {"LF alone at the end of a CR LF file", a + "\r\n" + b + "\n", 266, ""},
      {"trimmed to column 180", a + "\n" + b.substr(0, 180) + "\n", 181, ""},
      {"trimmed to column 181, current", current + "\n" + (" " + b).substr(0, 181), 181, ""},
      {"cut inside the semimajor axis", a + "\n" + b.substr(0, 175), -1,
       "record 2: cut short after 175 characters; the fields read run to column 180"},
      {"cut inside it, current", current + "\n" + (" " + b).substr(0, 180) + "\n", -1,
       "record 2: cut short after 180 characters; the fields read run to column 181"},
      {"a line end alone", a + "\n\n", -1,
       "record 2: cut short after 0 characters; the fields read run to column 180"},
      {"a short line and more after it", a + "\n" + b.substr(0, 200) + "\nabc", -1,
       "record 2: 200 characters; 266 expected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", row.bytes);
    auto database = Open(dir / "astorb.dat");
    RecordBuffer buffer;
    database->ReadRecord(1, buffer);
    const RaisedError failure = FailureOf([&] { database->ReadRecord(2, buffer); });
    if (row.delivered < 0) {
      EXPECT_EQ(failure.code, ErrorCode::kIllegalFunctionCall);
      EXPECT_EQ(ShownDetail(failure), row.detail);
      continue;
    }
    EXPECT_EQ(failure.code, ErrorCode::kNone) << failure.detail;
    const std::string record = database->Layout() == RecordLayout::kCurrent ? " " + b : b;
    EXPECT_EQ(BufferText(buffer, 180), record.substr(0, 180));
    // Only a read that delivered the whole record leaves the end for the next.
    EXPECT_EQ(database->AtDatabaseEnd(), row.delivered < database->RecordLength());
  }
}

TEST(ReadRecord, RefusesRecordNumbersOutsideTheFilesReach) {
  TempDir dir;
  struct Row {
    const char* name;
    std::string bytes;
    std::int32_t n;
  } rows[] = {
      {"zero", DatabaseBytes({SyntheticRecord(1)}), 0},
      {"negative", DatabaseBytes({SyntheticRecord(1)}), -5},
      {"offset past 32 bits, 267-byte slots", DatabaseBytes({SyntheticRecord(1)}), 16086021},
      {"largest 32-bit number", DatabaseBytes({SyntheticRecord(1)}), 2147483647},
      {"offset past 32 bits, 268-byte slots", DatabaseBytes({Blanked(std::string(267, 'c'))}), 16025999},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", row.bytes);
    auto database = Open(dir / "astorb.dat");
    RecordBuffer buffer;
    database->ReadRecord(2, buffer);  // short: sets the flag
    ASSERT_TRUE(database->AtDatabaseEnd());
    database->ReadRecord(1, buffer);  // full: clears it
    const RecordBuffer before = buffer;
    EXPECT_RAISES(database->ReadRecord(row.n, buffer), ErrorCode::kBadRecordNumber);
    EXPECT_EQ(buffer, before);
    EXPECT_FALSE(database->AtDatabaseEnd());
  }
  // The last slot that a 32-bit offset reaches, with 268-byte slots.
  WriteBytes(dir / "astorb.dat", DatabaseBytes({Blanked(std::string(267, 'c'))}));
  auto database = Open(dir / "astorb.dat");
  RecordBuffer buffer;
  EXPECT_RAISES(database->ReadRecord(16025998, buffer), ErrorCode::kNone);
  EXPECT_TRUE(database->AtDatabaseEnd());
}

TEST(OpenDatabase, NeverCreatesAndMapsFailures) {
  TempDir dir;
  mkdir((dir / "folder").c_str(), 0755);
  struct Row {
    const char* name;
    std::string path;
    ErrorCode code;
    std::string detail;
  } rows[] = {
      {"vanished file", dir / "astorb.dat", ErrorCode::kFileNotFound, dir / "astorb.dat"},
      {"missing directory", dir / "gone/astorb.dat", ErrorCode::kPathNotFound, dir / "gone"},
      // One code for all three: the detail says which it is.
      {"a directory", dir / "folder", ErrorCode::kPathFileAccessError,
       dir / "folder" + ": is a folder"},
      // Opened without waiting for a writer, then refused: not a file.
      {"a FIFO", dir / "fifo", ErrorCode::kPathFileAccessError,
       dir / "fifo" + ": is not a regular file"},
      {"a device", "/dev/null", ErrorCode::kPathFileAccessError,
       "/dev/null: is not a regular file"},
      {"no permission", dir / "locked.dat", ErrorCode::kPathFileAccessError,
       dir / "locked.dat" + ": permission denied"},
  };
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  WriteBytes(dir / "locked.dat", "");
  ASSERT_EQ(chmod((dir / "locked.dat").c_str(), 0), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Root reads a file of mode 0 all the same.
    if (row.path == dir / "locked.dat" && geteuid() == 0) continue;
    const RaisedError failure = FailureOf([&] { Open(row.path); });
    EXPECT_EQ(failure.code, row.code);
    EXPECT_EQ(ShownDetail(failure), row.detail);
  }
  struct stat info;
  EXPECT_NE(stat((dir / "astorb.dat").c_str(), &info), 0) << "the open created the file";
}

TEST(OpenDatabase, ReadsAReadOnlyFileAndLeavesItUnchanged) {
  TempDir dir;
  const std::string bytes = DatabaseBytes({SyntheticRecord(1)});
  WriteBytes(dir / "astorb.dat", bytes);
  // Without write permission an open for reading and writing fails for an ordinary user, so this
  // passes there only if the database asks for reading alone.
  chmod((dir / "astorb.dat").c_str(), 0444);
  auto database = Open(dir / "astorb.dat");
  RecordBuffer buffer;
  database->ReadRecord(1, buffer);
  EXPECT_EQ(BufferText(buffer, 266), SyntheticRecord(1));
  // Closes the database before the bytes are compared, so a write delayed until closing would be
  // noticed as well.
  database.reset();
  EXPECT_EQ(ReadBytes(dir / "astorb.dat"), bytes);
}

// A scan must survive the file shrinking under it: the reader notices the
// new end instead of delivering stale blocks or crashing.
TEST(ReadRecord, NoticesAFileTruncatedDuringAScan) {
  TempDir dir;
  WriteBytes(dir / "astorb.dat", DatabaseBytes({SyntheticRecord(1), SyntheticRecord(2), SyntheticRecord(3)}));
  auto database = Open(dir / "astorb.dat");
  RecordBuffer buffer;
  database->ReadRecord(1, buffer);
  // The file held 801 bytes, few enough that reading record 1 may have brought in all three
  // records. Their bytes may still be in memory when the file becomes empty.
  ASSERT_EQ(truncate((dir / "astorb.dat").c_str(), 0), 0);
  // Record 4 would start at byte 801, at the old end, so this read has to ask the file again and
  // finds the new end. The read of record 2 after it must then deliver zeros, not the bytes
  // fetched before the cut.
  database->ReadRecord(4, buffer);
  EXPECT_TRUE(database->AtDatabaseEnd());
  database->ReadRecord(2, buffer);
  EXPECT_TRUE(database->AtDatabaseEnd());
  EXPECT_EQ(BufferText(buffer, 267), std::string(267, '\0'));
}

std::string NameOf(const AsteroidRecord& record) {
  return std::string(record.AsteroidName.view());
}

// Numbers are compared exactly, without a tolerance: the parsed value must be the same float or
// double that the compiler makes of the literal. Names keep their trailing blanks.
TEST(ParseRecord, CutsTheUsedFieldsOfRealRecords) {
  struct Row {
    std::string line;
    float number;
    std::string name;
    float h, g;
    std::string epoch;
    double mean_anomaly, arg_perihelion, node, inclination, eccentricity, axis;
  } rows[] = {
      {RealLine("     1 Ceres", 267, "20260917"), 1, "Ceres             ", 3.34f, 0.15f,
       "20260917", 295.937548, 73.208090, 80.248993, 10.587505, 0.07975072, 2.76592189},
      {RealLine("    1 Ceres", 266, "19960427"), 1, "Ceres             ", 3.34f, 0.12f,
       "19960427", 80.477333, 71.802404, 80.659857, 10.600303, 0.07604100, 2.76788714},
      // The inclination of 160 degrees abuts the node in the current layout.
      {RealLine(" 20461 Dioretsa", 267), 20461, "Dioretsa          ", 13.92f, 0.15f,
       "20260917", 83.460046, 102.281743, 297.110640, 160.418505, 0.89986582, 23.78073639},
      // Unnumbered: the six number columns are blank.
      {RealLine("       1927 LA", 267), 0, "1927 LA           ", 11.0f, 0.15f, "20260917",
       153.934066, 338.821813, 191.009626, 17.776448, 0.34991985, 3.30908436},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AsteroidRecord record = ParseRecord(BufferOf(row.line));
    EXPECT_EQ(record.AsteroidNumber, row.number);
    EXPECT_EQ(NameOf(record), row.name);
    EXPECT_EQ(record.AbsMagnitude, row.h);
    EXPECT_EQ(record.SlopeParameter, row.g);
    EXPECT_EQ(std::string(record.Epoch.view()), row.epoch);
    EXPECT_EQ(record.MeanAnomaly, row.mean_anomaly);
    EXPECT_EQ(record.ArgPerihelion, row.arg_perihelion);
    EXPECT_EQ(record.AscendingNode, row.node);
    EXPECT_EQ(record.Inclination, row.inclination);
    EXPECT_EQ(record.Eccentricity, row.eccentricity);
    EXPECT_EQ(record.SemimajorAxis, row.axis);
    // The functions that read a single field must agree with the full parse, since a caller may
    // use them to pick a record before parsing the rest.
    EXPECT_EQ(ParseAsteroidNumber(BufferOf(row.line)), row.number);
    EXPECT_EQ(std::string(ParseAsteroidName(BufferOf(row.line)).view()), row.name);
    // Given the number already read, the rest is cut alike.
    EXPECT_EQ(ParseRecord(BufferOf(row.line), row.number), record);
  }
}

TEST(MakeNameKey, FirstEighteenUpperCasedOverBlanks) {
  struct Row {
    std::string name;
    std::string key;
  };
  const Row rows[] = {
      {"Ceres", "CERES             "},
      {"", "                  "},
      {"1 Ceres", "1 CERES           "},
      {"Schwassmann-Wachmann", "SCHWASSMANN-WACHMA"},
      {"433", "433               "},
      // Code page 850: a-umlaut (0x84) is capital A-umlaut (0x8E).
      {"\x84ko", "\x8EKO               "},
      {"ceres             x", "CERES             "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const NameKey key = MakeNameKey(row.name);
    EXPECT_EQ(std::string(key.data(), key.size()), row.key);
  }
}

TEST(ParseRecord, WidenedAxisAbutsTheEccentricity) {
  // A semimajor axis of 1000 AU or more fills column 169 of the current
  // layout, right after the eccentricity.
  std::string line = RealLine(" 20461 Dioretsa", 267);
  // Replaces columns 159 to 181: ten characters of eccentricity, 0.99600476, then thirteen of
  // axis, 1037.18993807, with no blank between. Splitting at blanks would read one broken number,
  // so the fields have to be cut by column.
  line.replace(158, 23, "0.996004761037.18993807");
  const AsteroidRecord record = ParseRecord(BufferOf(line));
  EXPECT_EQ(record.Eccentricity, 0.99600476);
  EXPECT_EQ(record.SemimajorAxis, 1037.18993807);
}

TEST(ParseRecord, BothLayoutsOfTheSameRecordGiveTheSameFields) {
  std::vector<std::string> current = {
      RealLine("    1 Ceres", 267, "19960427"), RealLine("     4 Vesta", 267),
      RealLine("   153 Hilda", 267),  RealLine("   433 Eros", 267),
      RealLine("  3200 Phaethon", 267), RealLine("       1927 LA", 267)};
  // The published 1996 Ceres record exists in both layouts.
  EXPECT_EQ(OriginalFromCurrent(current[0]), RealLine("    1 Ceres", 266, "19960427"));
  for (const std::string& line : current) {
    SCOPED_TRACE(line.substr(0, 25));
    // The layout travels in the buffer, so the same field is found one column further left in the
    // original line. A wrong offset for one field makes the two records differ.
    EXPECT_EQ(ParseRecord(BufferOf(line)), ParseRecord(BufferOf(OriginalFromCurrent(line))));
  }
}

// The field is the five number columns of an original line. Rounding goes towards minus infinity,
// so -3.5 becomes -4 and not -3. Blanks inside the field are skipped, which makes "1 2 3" the
// number 123, and an all-blank field is 0.
TEST(ParseRecord, AsteroidNumberIsRoundedDownAndStoredAsSingle) {
  struct Row {
    const char* field;
    float number;
  } rows[] = {
      {"  433", 433}, {"12.7 ", 12}, {"-3.5 ", -4}, {"     ", 0}, {"1 2 3", 123},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    std::string line = SyntheticRecord(1);
    line.replace(0, 5, row.field);
    EXPECT_EQ(ParseRecord(BufferOf(line)).AsteroidNumber, row.number);
  }
}

// The scan's check of the number field skips the parse of a field of
// digits and blanks; it must raise exactly what the parse raises (code and
// field), for any field: the published ones, a table of fields that fail
// or read oddly, and fixed-seed random fields over the characters that
// mean something to ParseNumber.
TEST(CheckAsteroidNumber, RaisesExactlyWhatTheParseRaises) {
  const auto expect_same = [](const RecordBuffer& buffer) {
    const RaisedError parsed = FailureOf([&] { ParseAsteroidNumber(buffer); });
    const RaisedError checked = FailureOf([&] { CheckAsteroidNumber(buffer); });
    EXPECT_EQ(checked.code, parsed.code);
    EXPECT_EQ(checked.field, parsed.field);
    return parsed.code;
  };
  for (const std::string& line : RealLines()) {
    SCOPED_TRACE(line.substr(0, 25));
    EXPECT_EQ(expect_same(BufferOf(line)), ErrorCode::kNone);
  }

  struct Row {
    const char* field;
    ErrorCode code;
  } rows[] = {
      {"  433", ErrorCode::kNone},     {"1 2 3", ErrorCode::kNone},
      {"00000", ErrorCode::kNone},     {"     ", ErrorCode::kNone},
      {"12.7 ", ErrorCode::kNone},     {"-3.5 ", ErrorCode::kNone},
      {"\t 433", ErrorCode::kNone},    {"12&  ", ErrorCode::kNone},
      {"&HFF ", ErrorCode::kNone},     {"4a   ", ErrorCode::kNone},
      {"1.5% ", ErrorCode::kTypeMismatch}, {"1.5& ", ErrorCode::kTypeMismatch},
      {" 9E99", ErrorCode::kOverflow}, {"1E39 ", ErrorCode::kOverflow},
      {"&H-5 ", ErrorCode::kOverflow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    std::string line = SyntheticRecord(1);
    line.replace(0, 5, row.field);
    EXPECT_EQ(expect_same(BufferOf(line)), row.code);
    EXPECT_EQ(expect_same(BufferOf(" " + line)), row.code);  // the six columns
  }
  RecordBuffer zeros;
  EXPECT_EQ(expect_same(zeros), ErrorCode::kNone);

  const std::string alphabet = std::string(" 0123456789.+-eEdD%&!#@Hh\t\x84") + '\0';
  std::mt19937 random(20261224);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  int failed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string line = " " + SyntheticRecord(1);
    // Mostly digits and blanks, as published, with one or two others.
    for (int c = 0; c < 6; ++c) line[static_cast<std::size_t>(c)] = "0123456789  "[pick(random) % 12];
    for (int k = 0; k < 2; ++k) line[pick(random) % 6] = alphabet[pick(random)];
    SCOPED_TRACE(line.substr(0, 6));
    if (expect_same(BufferOf(line)) != ErrorCode::kNone) ++failed;
    if (expect_same(BufferOf(line.substr(1))) != ErrorCode::kNone) ++failed;
    if (HasFailure()) break;
  }
  EXPECT_GT(failed, 100);  // the random fields do reach the failures
}

TEST(ParseRecord, ZeroFilledTailReadsAsZeroAndASingleOverflowRaises6) {
  // A default buffer is what a read past the end looks like. Its numeric fields parse to 0 without
  // an error, while the epoch keeps its eight zero bytes and is not turned into blanks.
  RecordBuffer zeros;
  const AsteroidRecord record = ParseRecord(zeros);
  EXPECT_EQ(record.AsteroidNumber, 0);
  EXPECT_EQ(record.SemimajorAxis, 0);
  EXPECT_EQ(std::string(record.Epoch.view()), std::string(8, '\0'));

  std::string line = RealLine("    1 Ceres", 266, "19960427");
  // 1E39 fits a double but exceeds the largest single, about 3.4E38, so the overflow arises when
  // the value is narrowed for the magnitude.
  line.replace(39, 8, "  1E39  ");  // absolute magnitude
  EXPECT_RAISES(ParseRecord(BufferOf(line)), ErrorCode::kOverflow);
}

// ---- Byte-order mark, record count ----

TEST(OpenDatabase, SkipsAByteOrderMarkBeforeTheFirstRecord) {
  TempDir dir;
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string& line_end : {std::string("\n"), std::string("\r\n")}) {
    SCOPED_TRACE(line_end.size());
    WriteBytes(dir / "astorb.dat", bom + DatabaseBytes({" " + SyntheticRecord(1), " " + SyntheticRecord(2)}, line_end));
    auto database = Open(dir / "astorb.dat");
    EXPECT_EQ(database->Layout(), RecordLayout::kCurrent);
    RecordBuffer buffer;
    // Reads record 2 before record 1, so the shift has to be part of every position computed and
    // not just of the first read.
    database->ReadRecord(2, buffer);
    EXPECT_EQ(BufferText(buffer, 267), " " + SyntheticRecord(2));
    database->ReadRecord(1, buffer);
    EXPECT_EQ(BufferText(buffer, 267), " " + SyntheticRecord(1));
    EXPECT_EQ(database->RecordCount(), 2);
  }
}

TEST(OpenDatabase, RefusesAFileWhoseFirstLineFitsNeitherLayout) {
  TempDir dir;
  const std::string records = DatabaseBytes({SyntheticRecord(1), SyntheticRecord(2)});
  struct Row {
    const char* name;
    std::string bytes;
    std::string detail;
  } rows[] = {
      {"header line", "Number Name\n" + records, "first line has 11 characters; 266 or 267 expected"},
      {"268 characters", DatabaseBytes({SyntheticRecord(1) + "xy"}) + records,
       "first line has 268 characters; 266 or 267 expected"},
      {"a byte-order mark and a header", "\xEF\xBB\xBFNo.\r\n" + records,
       "first line has 3 characters; 266 or 267 expected"},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + records,
       "first line has 269 characters; 266 or 267 expected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", row.bytes);
    const RaisedError failure = FailureOf([&] { Open(dir / "astorb.dat"); });
    EXPECT_EQ(failure.code, ErrorCode::kIllegalFunctionCall);
    EXPECT_EQ(ShownDetail(failure), row.detail);
  }
}

// The number of records the block screen tells: whole slots and a short
// last one, the byte-order mark not counted.
TEST(OpenDatabase, CountsTheRecordsOfTheFile) {
  TempDir dir;
  const std::string three = DatabaseBytes({SyntheticRecord(1), SyntheticRecord(2), SyntheticRecord(3)});
  // A started slot counts as a record: 751 bytes in slots of 267 make 2.8, counted as 3. With the
  // mark the file has 804 bytes, which would round up to 4 if its three bytes were not taken off
  // first.
  struct Row {
    const char* name;
    std::string bytes;
    std::int64_t count;
  } rows[] = {
      {"empty", "", 0},
      {"three whole slots", three, 3},
      {"a short last slot", three.substr(0, three.size() - 50), 3},
      {"no final line end", three.substr(0, three.size() - 1), 3},
      {"CR LF", DatabaseBytes({SyntheticRecord(1), SyntheticRecord(2)}, "\r\n"), 2},
      {"byte-order mark", "\xEF\xBB\xBF" + three, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", row.bytes);
    EXPECT_EQ(Open(dir / "astorb.dat")->RecordCount(), row.count);
  }
}

// ---- gzip ----

// Every record of `database` in order, as block mode reads them: until
// the end flag is set.
std::vector<RecordBuffer> AllRecords(::Database& database, std::int32_t first = 1) {
  std::vector<RecordBuffer> records;
  for (std::int32_t n = first; !database.AtDatabaseEnd(); ++n) {
    records.emplace_back();
    database.ReadRecord(n, records.back());
  }
  return records;
}

std::string RealDatabase(std::size_t length, const std::string& line_end = "\n") {
  std::vector<std::string> lines;
  for (const std::string& line : RealLines()) {
    // Lines of the other length are left out, because a database file holds one layout throughout.
    if (line.size() == length) lines.push_back(line);
  }
  return DatabaseBytes(lines, line_end);
}

std::string DemoDatabase() {
  const char* dir = std::getenv("VANTREL_TEST_DATA");
  // The directory, from the variable or beside this source, must lie two levels below the root
  // that holds data/demo. A trailing slash in the variable would use up one parent_path step and
  // lead to the wrong place.
  const std::filesystem::path data =
      dir ? std::filesystem::path(dir) : std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
  return ReadBytes((data.parent_path().parent_path() / "data/demo/astorb.dat").string());
}

// The same records, the same end and the same count from the gzip file as
// from the plain one, in both layouts and with a short last slot.
TEST(GzipDatabase, ReadsTheSameRecordsAsThePlainFile) {
  TempDir dir;
  const std::string current = RealDatabase(267);
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"real current lines", current},
      {"real original lines, CR LF", RealDatabase(266, "\r\n")},
      {"short last slot", current.substr(0, current.size() - 60)},
      {"byte-order mark", "\xEF\xBB\xBF" + current},
      {"empty", ""},
      {"demo database", DemoDatabase()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", row.bytes);
    // Both files lie side by side and each is opened by its full name, so neither can stand in for
    // the other.
    WriteBytes(dir / "astorb.dat.gz", Gzip(row.bytes));
    auto plain = Open(dir / "astorb.dat");
    auto gzip = Open(dir / "astorb.dat.gz");
    EXPECT_FALSE(plain->Sequential());
    EXPECT_TRUE(gzip->Sequential());
    EXPECT_EQ(gzip->Layout(), plain->Layout());
    EXPECT_EQ(gzip->SlotLength(), plain->SlotLength());
    // The count is asked for before any record is read, so the gzip database must know it without
    // a scan by the caller, and asking must not disturb the reads that follow.
    EXPECT_EQ(gzip->RecordCount(), plain->RecordCount());
    const std::vector<RecordBuffer> expected = AllRecords(*plain);
    EXPECT_GE(expected.size(), 1u);
    EXPECT_EQ(AllRecords(*gzip), expected);
    // Compared after both scans, so the two databases must also agree on how their last read
    // ended.
    EXPECT_EQ(gzip->LastReadEmpty(), plain->LastReadEmpty());
  }
}

// Concatenated members read as one stream; a block that starts late
// decompresses up to its start and reads the same records.
TEST(GzipDatabase, ReadsSeveralMembersAndStartsAnywhereAhead) {
  TempDir dir;
  const std::string bytes = DemoDatabase();
  ASSERT_GT(bytes.size(), 3 * 268u);
  const std::size_t cut = 2 * 268 + 100;  // inside record 3
  WriteBytes(dir / "astorb.dat", bytes);
  // The cut splits a record between two members, and an empty member lies between them. A reader
  // that took the end of a member for the end of the data would stop inside record 3.
  WriteBytes(dir / "astorb.dat.gz", Gzip(bytes.substr(0, cut)) + Gzip("") + Gzip(bytes.substr(cut)));
  auto plain = Open(dir / "astorb.dat");
  const std::vector<RecordBuffer> all = AllRecords(*plain);
  EXPECT_EQ(AllRecords(*Open(dir / "astorb.dat.gz")), all);
  for (std::int32_t first : {2, 3, static_cast<std::int32_t>(all.size())}) {
    SCOPED_TRACE(first);
    // Each start needs a fresh database, since the one before has been read to its end and cannot
    // go back.
    auto gzip = Open(dir / "astorb.dat.gz");
    EXPECT_EQ(AllRecords(*gzip, first),
              std::vector<RecordBuffer>(all.begin() + (first - 1), all.end()));
  }
  // Read forward only: a record behind the last one read is refused.
  auto gzip = Open(dir / "astorb.dat.gz");
  RecordBuffer buffer;
  gzip->ReadRecord(3, buffer);
  EXPECT_RAISES(gzip->ReadRecord(2, buffer), ErrorCode::kBadRecordNumber);
  // Reading the last record again is allowed, and the refused step back to record 2 has not moved
  // the position.
  EXPECT_RAISES(gzip->ReadRecord(3, buffer), ErrorCode::kNone);
}

// A damaged gzip file is an error naming the file and the byte offset, never
// a run that ends early as if the database ended there.
TEST(GzipDatabase, CutOrCorruptDataIsAnErrorNamingTheOffset) {
  TempDir dir;
  const std::string bytes = DemoDatabase();
  const std::string gzip = Gzip(bytes);
  std::string flipped = gzip;
  flipped[gzip.size() / 2] = static_cast<char>(flipped[gzip.size() / 2] ^ 0x55);
  std::string bad_check = gzip;
  bad_check[gzip.size() - 6] = static_cast<char>(bad_check[gzip.size() - 6] ^ 1);  // CRC-32
  const std::string path = dir / "astorb.dat.gz";
  struct Row {
    const char* name;
    std::string bytes;
    std::string detail_start;
  } rows[] = {
      {"cut in the middle", gzip.substr(0, gzip.size() / 2),
       path + ": gzip data cut short at byte offset " + std::to_string(gzip.size() / 2)},
      {"cut in the trailer", gzip.substr(0, gzip.size() - 3),
       path + ": gzip data cut short at byte offset " + std::to_string(gzip.size() - 3)},
      {"a flipped byte", flipped, path + ": corrupt gzip data ("},
      {"a wrong check sum", bad_check, path + ": corrupt gzip data (incorrect data check) at byte offset "},
      {"trailing bytes", gzip + "junk",
       path + ": bytes after the gzip data that begin no gzip member at byte offset " +
           std::to_string(gzip.size())},
      {"only the magic", "\x1f\x8b", path + ": gzip data cut short at byte offset 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(path, row.bytes);
    const RaisedError failure = FailureOf([&] {
      auto database = Open(path);
      AllRecords(*database);
    });
    EXPECT_EQ(failure.code, ErrorCode::kIllegalFunctionCall);
    EXPECT_EQ(ShownDetail(failure).substr(0, row.detail_start.size()), row.detail_start)
        << ShownDetail(failure);
  }
}

// Zero bytes after the last member are padding, as gzip takes them; a
// byte that is not zero after them is not.
TEST(GzipDatabase, TrailingZeroBytesArePadding) {
  TempDir dir;
  const std::string bytes = DemoDatabase();
  const std::string gzip = Gzip(bytes);
  const std::string path = dir / "astorb.dat.gz";
  WriteBytes(path, gzip + std::string(70000, '\0'));
  auto padded = Open(path);
  EXPECT_EQ(AllRecords(*padded).size(), 10u);  // nine and the empty one after the end
  WriteBytes(path, gzip + std::string(100, '\0') + "x");
  EXPECT_RAISES(AllRecords(*Open(path)), ErrorCode::kIllegalFunctionCall);
}

// ---- the whole file checked before anything is written ----

// Every slot is read before the run starts: a damaged file is known whole,
// its record count is what was read, and the records then read from the
// start as if the file were just opened.
TEST(CheckToEnd, FindsDamageAnywhereThenReadsAgainFromTheStart) {
  TempDir dir;
  const std::string plain = RealDatabase(267);
  const std::string gzip = Gzip(plain);
  std::string misaligned = plain;
  misaligned.insert(plain.size() - 100, "x");  // the last line one too long
  // `reads`: the reads of a scan from record 1 that follow, to the end
  // flag; one more than the records where the last slot holds a whole
  // record (the empty one after the end).
  struct Row {
    const char* name;
    std::string bytes;
    ErrorCode code;
    std::string detail_start;  // of a failure
    std::optional<std::int64_t> count;
    bool end_whole;
    std::size_t reads;
  } rows[] = {
      {"plain", plain, ErrorCode::kNone, "", 10, true, 11},
      {"gzip", gzip, ErrorCode::kNone, "", 10, true, 11},
      {"gzip with padding", gzip + std::string(8, '\0'), ErrorCode::kNone, "", 10, true, 11},
      {"last line end missing", plain.substr(0, plain.size() - 1), ErrorCode::kNone, "", 10, false,
       11},
      {"last line cut after the read columns", plain.substr(0, plain.size() - 50),
       ErrorCode::kNone, "", 10, false, 10},
      {"gzip, last line cut after the read columns", Gzip(plain.substr(0, plain.size() - 50)),
       ErrorCode::kNone, "", 10, false, 10},
      {"a misaligned last line", misaligned, ErrorCode::kIllegalFunctionCall, "record 10: ", {},
       false, 0},
      {"gzip cut in its trailer", gzip.substr(0, gzip.size() - 2), ErrorCode::kIllegalFunctionCall,
       dir / "astorb.dat" + ": gzip data cut short", {}, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", row.bytes);
    std::unique_ptr<::Database> database;
    const RaisedError failure = FailureOf([&] {
      database = Open(dir / "astorb.dat");
      database->CheckToEnd();
    });
    EXPECT_EQ(failure.code, row.code);
    EXPECT_EQ(ShownDetail(failure).substr(0, row.detail_start.size()), row.detail_start)
        << ShownDetail(failure);
    if (row.code != ErrorCode::kNone) continue;
    EXPECT_EQ(database->RecordCount(), row.count);
    EXPECT_EQ(database->EndIsWhole(), row.end_whole);
    EXPECT_EQ(AllRecords(*database).size(), row.reads);
  }
}

// The columns that no field ever fills are blank in every record; a line
// one column off puts digits there and is refused, naming its record.
TEST(ReadRecord, RefusesALineWithSomethingInItsBlankColumns) {
  TempDir dir;
  std::vector<std::string> current, original;
  for (const std::string& line : RealLines()) (line.size() == 267 ? current : original).push_back(line);
  std::vector<std::string> cut_at_end, padded_at_end, one_mark;
  for (const std::string& line : current) cut_at_end.push_back(line.substr(0, 266));
  for (const std::string& line : original) padded_at_end.push_back(line + " ");
  one_mark = current;
  one_mark[2][136] = '7';  // column 137, between two angles
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    std::string detail;  // "" when every record reads
  } rows[] = {
      {"today's lines", current, ""},
      {"older lines", original, ""},
      {"today's lines less their last column", cut_at_end,
       "record 1: '4' in column 105, which is blank in every record; the line is out of its "
       "columns"},
      {"older lines with a blank added", padded_at_end,
       "record 1: '1' in column 106, which is blank in every record; the line is out of its "
       "columns"},
      {"one character in a blank column", one_mark,
       "record 3: '7' in column 137, which is blank in every record; the line is out of its "
       "columns"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", DatabaseBytes(row.lines));
    const RaisedError failure = FailureOf([&] { AllRecords(*Open(dir / "astorb.dat")); });
    EXPECT_EQ(failure.code, row.detail.empty() ? ErrorCode::kNone : ErrorCode::kIllegalFunctionCall);
    EXPECT_EQ(ShownDetail(failure), row.detail);
  }
}

// Block mode and a search write byte for byte the same ELM files from the
// gzip file as from the plain one (the stamp comes from the same clock).
TEST(GzipDatabase, BlockModeAndASearchWriteTheSameFiles) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string keys;
  } rows[] = {
      {"real current lines, block", RealDatabase(267), "1\r999\r"},
      {"real original lines, CR LF, block", RealDatabase(266, "\r\n"), "1\r999\r"},
      {"demo database, block", DemoDatabase(), "1\r999\r"},
      {"demo database, search", DemoDatabase(), "s\rEros\r"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    conversion_fixtures::ConversionRun plain, gzip;
    plain.PutDatabase(row.bytes);
    // Puts a database in place and then removes it, so the compressed file is the only one left to
    // find. Its name is in capitals, which the lookup has to accept.
    gzip.PutDatabase("");
    std::filesystem::remove(gzip.C() + "/data/astorb.dat");
    WriteBytes(gzip.C() + "/data/ASTORB.DAT.GZ", Gzip(row.bytes));
    const bool search = row.keys.starts_with("s");
    plain.Start(search ? MainMenu : BlockMode, row.keys);
    gzip.Start(search ? MainMenu : BlockMode, row.keys);
    // Without this check two runs that wrote no file at all would count as equal.
    ASSERT_FALSE(plain.ElmFiles().empty());
    EXPECT_EQ(gzip.ElmFiles(), plain.ElmFiles());
    for (const std::string& name : plain.ElmFiles()) {
      EXPECT_EQ(gzip.ElmFile(name), plain.ElmFile(name)) << name;
    }
  }
}

// ---- Standard input ----

TEST(StandardInputDatabase, ReadsPlainAndGzipForward) {
  TempDir dir;
  const std::string bytes = DemoDatabase();
  WriteBytes(dir / "astorb.dat", bytes);
  const std::vector<RecordBuffer> expected = AllRecords(*Open(dir / "astorb.dat"));
  for (const std::string& piped : {bytes, Gzip(bytes)}) {
    SCOPED_TRACE(piped.size());
    std::vector<RecordBuffer> records;
    {
      PipedStandardInput input(piped);
      auto database = Open("-");
      EXPECT_TRUE(database->Sequential());
      EXPECT_EQ(database->Name(), "standard input");
      // The length of a stream is unknown until it ends, so there is no count, which is different
      // from a count of 0.
      EXPECT_EQ(database->RecordCount(), std::nullopt);
      records = AllRecords(*database);
    }
    EXPECT_EQ(records, expected);
  }
}

// A stream is read once: the check reads what the run left of it, so that
// a cut or damaged end is known before anything is removed for it.
TEST(CheckToEnd, ChecksTheRestOfAStream) {
  // Large enough that opening reads only its start.
  std::string many;
  for (int i = 0; i < 2000; ++i) many += RealDatabase(267);
  const std::string gzip = Gzip(many);
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "whole");
    PipedStandardInput input(cut ? gzip.substr(0, gzip.size() - 4) : gzip);
    auto database = Open("-");
    RecordBuffer buffer;
    database->ReadRecord(1, buffer);
    database->ReadRecord(2, buffer);
    EXPECT_RAISES(database->CheckToEnd(),
                  cut ? ErrorCode::kIllegalFunctionCall : ErrorCode::kNone);
    if (!cut) {
      EXPECT_TRUE(database->EndIsWhole());
    }
  }
}

// A pipe that stays open and sends nothing cannot hold the program past a
// termination signal: the read gives way and the program ends as the
// signal says.
TEST(StandardInputDatabase, ASilentPipeGivesWayToATerminationSignal) {
  // The write end stays open in this test and nothing is written to it, so a read sees neither
  // data nor an end and would wait for ever.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int saved = dup(0);
  dup2(fds[0], 0);
  close(fds[0]);
  // The signal is already pending when the open asks for its first bytes, so the test needs
  // neither a second thread nor a delay.
  SimulateTerminationSignal(SIGTERM);
  std::optional<int> status;
  try {
    Open("-");
  } catch (const ProgramEnd& end) {
    // Keeps the status and checks it after the clean-up, so the signal and standard input are back
    // in order for later tests whatever the result is.
    status = end.status;
  }
  SimulateTerminationSignal(0);
  dup2(saved, 0);
  close(saved);
  close(fds[1]);
  EXPECT_EQ(status, 128 + SIGTERM);
}

// ---- Failures of the file system under a read ----

TEST(ReadRecord, AReadErrorRaisesItsCodeNamingTheFile) {
  TempDir dir;
  // More than one block, so that record 5000 needs a read of its own.
  std::vector<std::string> records(5000, SyntheticRecord(1));
  WriteBytes(dir / "astorb.dat", DatabaseBytes(records));
  FaultyFileSystem faulty(host_file_system);
  auto database = OpenOn(faulty, dir / "astorb.dat");
  RecordBuffer buffer;
  database->ReadRecord(1, buffer);
  const RecordBuffer before = buffer;
  faulty.FailNth(FsCall::kReadAt, 1, EIO);
  const RaisedError failure = FailureOf([&] { database->ReadRecord(5000, buffer); });
  EXPECT_EQ(failure.code, ErrorCode::kDeviceIoError);
  EXPECT_EQ(failure.file, dir / "astorb.dat");
  EXPECT_EQ(buffer, before);
  EXPECT_RAISES(database->ReadRecord(5000, buffer), ErrorCode::kNone);
}

// The seam gives up a read that a termination signal interrupted (EINTR
// with the signal pending): the program ends as the signal says, however
// long the file would have kept it waiting.
TEST(ReadRecord, AReadInterruptedByATerminationSignalEndsTheProgram) {
  TempDir dir;
  std::vector<std::string> records(5000, SyntheticRecord(1));
  WriteBytes(dir / "astorb.dat", DatabaseBytes(records));
  FaultyFileSystem faulty(host_file_system);
  auto database = OpenOn(faulty, dir / "astorb.dat");
  RecordBuffer buffer;
  faulty.FailNth(FsCall::kReadAt, 1, EINTR);
  // The pending signal decides what EINTR means, so it is set before the read. Here the read has
  // to end in ProgramEnd with 128 plus the signal number, 143 for SIGTERM.
  SimulateTerminationSignal(SIGTERM);
  try {
    database->ReadRecord(5000, buffer);
    ADD_FAILURE() << "the read went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 128 + SIGTERM);
  }
  // Clears the signal both for later tests and for the check below, where the same EINTR must come
  // out as an ordinary device error.
  SimulateTerminationSignal(0);
  // With no signal pending an interrupted read is a failed one.
  faulty.FailNth(FsCall::kReadAt, 1, EINTR);
  EXPECT_RAISES(database->ReadRecord(5000, buffer), ErrorCode::kDeviceIoError);
}

}  // namespace
