#include "conversion/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "conversion/conversion_fixtures.h"
#include "support/expect_raises.h"
#include "textconv/error_code.h"

namespace {

using conversion_fixtures::DatabaseBytes;
using conversion_fixtures::RealLine;
using conversion_fixtures::ReadBytes;
using conversion_fixtures::OriginalFromCurrent;
using conversion_fixtures::TempDir;
using conversion_fixtures::WriteBytes;

std::string BufferText(const RecordBuffer& buffer, std::size_t length) {
  return std::string(buffer.bytes.data(), length);
}

// Record i of a synthetic 266-character database: its number in columns
// 1-5, then a recognisable filler.
std::string SyntheticRecord(int i) {
  std::string record(266, static_cast<char>('a' + i));
  const std::string number = std::to_string(i);
  record.replace(5 - number.size(), number.size(), number);
  record[5] = ' ';
  return record;
}

TEST(DetectLayout, TellsTheLayoutFromTheFirstLine) {
  struct Row {
    const char* name;
    std::string start;
    RecordLayout layout;
    int slot_length;
  } rows[] = {
      {"266 + LF", std::string(266, 'x') + "\nmore", RecordLayout::kOriginal, 267},
      {"266 + CR LF", std::string(266, 'x') + "\r\nmore", RecordLayout::kOriginal, 268},
      {"267 + LF", std::string(267, 'x') + "\nmore", RecordLayout::kCurrent, 268},
      {"267 + CR LF", std::string(267, 'x') + "\r\n", RecordLayout::kCurrent, 269},
      {"empty", "", RecordLayout::kOriginal, 267},
      {"short line", "abc\n", RecordLayout::kOriginal, 267},
      {"268 + LF", std::string(268, 'x') + "\n", RecordLayout::kOriginal, 267},
      {"no line end", std::string(400, 'x'), RecordLayout::kOriginal, 267},
      {"CR alone", std::string(266, 'x') + "\r" + std::string(100, 'y'),
       RecordLayout::kOriginal, 267},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int slot_length = 0;
    EXPECT_EQ(DetectLayout(row.start, slot_length), row.layout);
    EXPECT_EQ(slot_length, row.slot_length);
  }
}

// The end flag reports the last read only: clear after opening, set by a
// short read, cleared again by a full one; missing bytes are zero.
TEST(ReadRecord, EndRuleOnWholeSlotsShortSlotsAndEmptyFiles) {
  TempDir dir;
  const std::string whole =
      DatabaseBytes({SyntheticRecord(1), SyntheticRecord(2), SyntheticRecord(3)});
  std::string short_last = whole.substr(0, 2 * 267 + 265);
  struct Read {
    int n;
    int delivered;  // bytes of the record that came from the file
    bool at_end;
  };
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
    auto database = OpenDatabaseAt(dir / "astorb.dat");
    EXPECT_FALSE(database->AtDatabaseEnd());
    for (const Read& read : row.reads) {
      SCOPED_TRACE(read.n);
      RecordBuffer buffer;
      buffer.bytes.fill('?');
      database->ReadRecord(read.n, buffer);
      EXPECT_EQ(database->AtDatabaseEnd(), read.at_end);
      std::string expected = read.delivered > 0
                                 ? SyntheticRecord(read.n).substr(0, read.delivered)
                                 : std::string();
      expected.resize(267, '\0');
      EXPECT_EQ(BufferText(buffer, 267), expected);
    }
  }
}

TEST(ReadRecord, NeverSeesTheLastByteOfASlot) {
  TempDir dir;
  std::string bytes = DatabaseBytes({SyntheticRecord(1), SyntheticRecord(2), SyntheticRecord(3)});
  // A first line without its line feed is not recognised either: the
  // original 267-byte slots still apply.
  bytes[266] = 'X';
  bytes[267 + 266] = '\0';
  bytes[2 * 267 + 266] = 'Y';
  WriteBytes(dir / "astorb.dat", bytes);
  auto database = OpenDatabaseAt(dir / "astorb.dat");
  EXPECT_EQ(database->slot_length(), 267);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    RecordBuffer buffer;
    database->ReadRecord(n, buffer);
    EXPECT_EQ(BufferText(buffer, 266), SyntheticRecord(n));
    EXPECT_EQ(buffer.bytes[266], '\0');
    EXPECT_FALSE(database->AtDatabaseEnd());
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
      {"offset past 32 bits, 268-byte slots", DatabaseBytes({std::string(267, 'c')}), 16025999},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(dir / "astorb.dat", row.bytes);
    auto database = OpenDatabaseAt(dir / "astorb.dat");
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
  WriteBytes(dir / "astorb.dat", DatabaseBytes({std::string(267, 'c')}));
  auto database = OpenDatabaseAt(dir / "astorb.dat");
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
  } rows[] = {
      {"vanished file", dir / "astorb.dat", ErrorCode::kFileNotFound},
      {"missing directory", dir / "gone/astorb.dat", ErrorCode::kPathNotFound},
      {"a directory", dir / "folder", ErrorCode::kPathFileAccessError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_RAISES(OpenDatabaseAt(row.path), row.code);
  }
  struct stat info;
  EXPECT_NE(stat((dir / "astorb.dat").c_str(), &info), 0) << "the open created the file";
}

TEST(OpenDatabase, ReadsAReadOnlyFileAndLeavesItUnchanged) {
  TempDir dir;
  const std::string bytes = DatabaseBytes({SyntheticRecord(1)});
  WriteBytes(dir / "astorb.dat", bytes);
  chmod((dir / "astorb.dat").c_str(), 0444);
  auto database = OpenDatabaseAt(dir / "astorb.dat");
  RecordBuffer buffer;
  database->ReadRecord(1, buffer);
  EXPECT_EQ(BufferText(buffer, 266), SyntheticRecord(1));
  database.reset();
  EXPECT_EQ(ReadBytes(dir / "astorb.dat"), bytes);
}

// A scan must survive the file shrinking under it: the reader notices the
// new end instead of delivering stale blocks or crashing.
TEST(ReadRecord, NoticesAFileTruncatedDuringAScan) {
  TempDir dir;
  WriteBytes(dir / "astorb.dat",
             DatabaseBytes({SyntheticRecord(1), SyntheticRecord(2), SyntheticRecord(3)}));
  auto database = OpenDatabaseAt(dir / "astorb.dat");
  RecordBuffer buffer;
  database->ReadRecord(1, buffer);
  ASSERT_EQ(truncate((dir / "astorb.dat").c_str(), 0), 0);
  database->ReadRecord(4, buffer);
  EXPECT_TRUE(database->AtDatabaseEnd());
  database->ReadRecord(2, buffer);
  EXPECT_TRUE(database->AtDatabaseEnd());
  EXPECT_EQ(BufferText(buffer, 267), std::string(267, '\0'));
}

RecordBuffer BufferOf(const std::string& line) {
  RecordBuffer buffer;
  buffer.layout = line.size() == 267 ? RecordLayout::kCurrent : RecordLayout::kOriginal;
  std::copy(line.begin(), line.end(), buffer.bytes.begin());
  return buffer;
}

std::string NameOf(const AsteroidRecord& record) {
  return std::string(record.AsteroidName.view());
}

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
    EXPECT_EQ(ParseAsteroidNumber(BufferOf(row.line)), row.number);
    EXPECT_EQ(std::string(ParseAsteroidName(BufferOf(row.line)).view()), row.name);
  }
}

TEST(ParseRecord, WidenedAxisAbutsTheEccentricity) {
  // A semimajor axis of 1000 AU or more fills column 169 of the current
  // layout, right after the eccentricity.
  std::string line = RealLine(" 20461 Dioretsa", 267);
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
    EXPECT_EQ(ParseRecord(BufferOf(line)), ParseRecord(BufferOf(OriginalFromCurrent(line))));
  }
}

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

TEST(ParseRecord, ZeroFilledTailReadsAsZeroAndASingleOverflowRaises6) {
  RecordBuffer zeros;
  const AsteroidRecord record = ParseRecord(zeros);
  EXPECT_EQ(record.AsteroidNumber, 0);
  EXPECT_EQ(record.SemimajorAxis, 0);
  EXPECT_EQ(std::string(record.Epoch.view()), std::string(8, '\0'));

  std::string line = RealLine("    1 Ceres", 266, "19960427");
  line.replace(39, 8, "  1E39  ");  // absolute magnitude
  EXPECT_RAISES(ParseRecord(BufferOf(line)), ErrorCode::kOverflow);
}

}  // namespace
