/*
 * Checks how a record and its elements become one fixed-width text line ending in a date and time
 * stamp. BuildElmLine does this in one call; BuildElmBody followed by StampElmLine does it in two,
 * with StampCache supplying the stamp, and both ways must agree. Other tests cover recognising
 * such a line in a file's bytes and naming the file by asteroid number. The global allocation
 * operators are replaced here, so that one test can show that the loop over records takes no heap
 * memory.
 */
#include "conversion/elm_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "conversion/conversion_fixtures.h"
#include "conversion/database.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "support/expect_raises.h"
#include "textconv/error_code.h"

// Counts heap allocations while a test asks for it: the per-record path of
// a block run must not allocate.
namespace {
// Switched on only around the measured loop, so allocations by the test framework and the set-up
// are not counted.
bool counting_allocations = false;
long allocations = 0;
}  // namespace

// This replaces the operator for the whole program, so it must keep the standard behaviour while
// not counting. A request for 0 bytes asks malloc for 1, because malloc(0) may return null and
// operator new must not. The default array form calls this one, so arrays are counted too.
void* operator new(std::size_t size) {
  if (counting_allocations) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC cannot see that this operator new is malloc underneath.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call the sized or the unsized form, so both must hand the block back to free,
// matching malloc above.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using conversion_fixtures::OriginalFromCurrent;
using conversion_fixtures::RealLine;
using conversion_fixtures::TempDir;
using conversion_fixtures::Text;
using conversion_fixtures::WriteBytes;

// Sets only the fields the line takes from the record itself; the other values come from the
// ElementSet. The semimajor axis stays 0, so this record is not fit for ComputeElements, which
// would raise a division by zero.
AsteroidRecord Ceres() {
  AsteroidRecord record;
  record.AsteroidNumber = 1;
  record.AsteroidName = Text<18>("Ceres");
  record.Eccentricity = 0.0780123;
  return record;
}

// The worked example's elements (their digits are checked with the
// computation itself).
ElementSet CeresElements() {
  // The mean motion and the days since perihelion are left unset, since the line does not show
  // them.
  ElementSet set;
  set.PerihelionJD = 0x1.2b0e86304aeeep+21;
  set.PerihelionDistance = 0x1.469adc3948c36p+1;
  set.InclinationRadians = 0x1.7a4bf34235b5cp-3;
  set.ArgPerihelionRadians = 0x1.4a4a87c595641p+0;
  set.AscendingNodeRadians = 0x1.67a0bb3c69243p+0;
  set.MagnitudeField = 0x1.2cd5c2p+10f;
  set.EpochJD = 2451214.5;
  return set;
}

// 1999-02-05 14:03:09 as a date serial.
constexpr DateSerial kStampTime = 36196.58552083333;

// Text is cut to its slot: an 18-character name keeps 10 characters, and 12.34567891 becomes
// 12.3456789 where 2.55160096 has room for one more decimal. An asteroid number of 0 leaves its
// slot blank. The decimal comma applies to the numbers but not to the dot in "Astorb.data". In the
// stamp time, 36196 is 1999-02-05 and the fraction is 50589 of 86400 seconds, 14:03:09.
TEST(BuildElmLine, FillsEverySlotByTheSlotRule) {
  CountrySettings comma;
  comma.decimal_separator = ',';
  struct Row {
    const char* name;
    AsteroidRecord record;
    ElementSet elements;
    CountrySettings country;
    std::string expected;
  } rows[] = {
      {"worked example", Ceres(), CeresElements(), {},
       //         1         2         3         4         5         6
       // 1234567890123456789012345678901234567890123456789012345678901234567890
       std::string("Ceres     1         0 2449872.77358    2.55160096  0.0780123 ") +
           "0.18471518 1.29019974 1.40479632 1203.3    2000   2451214.5     " +
           "Astorb.data 05-Feb-1999 14:03:09    "},
      {"unnumbered, 18-character name, distance of 12 AU, epoch 2451544.5",
       [] {
         AsteroidRecord r = Ceres();
         r.AsteroidNumber = 0;
         r.AsteroidName = Text<18>("Abcdefghijklmnopqr");
         return r;
       }(),
       [] {
         ElementSet e = CeresElements();
         e.PerihelionDistance = 12.34567891;
         e.EpochJD = 2451544.5;
         return e;
       }(),
       {},
       std::string("Abcdefghij          0 2449872.77358    12.3456789  0.0780123 ") +
           "0.18471518 1.29019974 1.40479632 1203.3    2000   2451544.5     " +
           "Astorb.data 05-Feb-1999 14:03:09    "},
      {"decimal comma", Ceres(), CeresElements(), comma,
       std::string("Ceres     1         0 2449872,77358    2,55160096  0,0780123 ") +
           "0,18471518 1,29019974 1,40479632 1203,3    2000   2451214,5     " +
           "Astorb.data 05-Feb-1999 14:03:09    "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ElmLine line = BuildElmLine(row.record, row.elements, kStampTime, row.country);
    EXPECT_EQ(std::string(line.view()), row.expected);
  }
}

// The current layout has 267 bytes and the original 266, so fields sit at different columns.
// Comparing finished lines shows that ParseRecord evens out the shift.
TEST(BuildElmLine, BothLayoutsOfARecordGiveTheSameLine) {
  for (const char* key : {"    1 Ceres", "   433 Eros", "       1927 LA"}) {
    SCOPED_TRACE(key);
    const std::string current = RealLine(key, 267);
    RecordBuffer a, b;
    // Only this buffer names its layout. The other keeps the default, which must stand for the
    // original layout if the two lines are to match.
    a.layout = RecordLayout::kCurrent;
    std::memcpy(a.bytes.data(), current.data(), 267);
    const std::string original = OriginalFromCurrent(current);
    std::memcpy(b.bytes.data(), original.data(), 266);
    const AsteroidRecord ra = ParseRecord(a), rb = ParseRecord(b);
    EXPECT_EQ(BuildElmLine(ra, ComputeElements(ra), kStampTime, {}),
              BuildElmLine(rb, ComputeElements(rb), kStampTime, {}));
  }
}

// An inclination above 100 degrees needs three digits before the point, so a field read one column
// late loses its leading 1 and still looks like a valid angle.
TEST(BuildElmLine, RealDioretsaKeepsItsWidenedInclination) {
  const std::string current = RealLine(" 20461 Dioretsa", 267);
  RecordBuffer buffer;
  buffer.layout = RecordLayout::kCurrent;
  std::memcpy(buffer.bytes.data(), current.data(), 267);
  const AsteroidRecord record = ParseRecord(buffer);
  const ElmLine line = BuildElmLine(record, ComputeElements(record), kStampTime, {});
  // 160.418505 degrees = 2.79983109 radians; read one column too far right
  // it would be 60.418505 degrees, 1.05449... radians.
  EXPECT_EQ(std::string(line.view().substr(0, 21)), "Dioretsa  20461     0");
  EXPECT_EQ(std::string(line.view().substr(61, 10)), "2.79983109");
}

TEST(BuildElmLine, StampOutsideTheCalendarRaises5) {
  // Serial 2958465 is 9999-12-31, so this moment lies about a thousand years past the last date
  // with a four-digit year.
  EXPECT_RAISES(BuildElmLine(Ceres(), CeresElements(), 2958466.0 + 365 * 1000, {}),
                ErrorCode::kIllegalFunctionCall);
}

TEST(BuildElmLine, ReadParseComputeAndBuildAllocateNothingPerRecord) {
  TempDir dir;
  std::string bytes;
  for (const char* key : {"     1 Ceres", "     4 Vesta", "   153 Hilda", "       1927 LA",
                          " 20461 Dioretsa"}) {
    bytes += RealLine(key, 267) + "\n";
  }
  WriteBytes(dir / "astorb.dat", bytes);
  HostFileSystem file_system;
  Files files(file_system, DriveMap::FromVariables({}));
  auto database = OpenDatabaseAt(files, dir / "astorb.dat");
  RecordBuffer buffer;
  // The first line of a second formats its stamp once.
  StampCache stamps;
  // One full pass before counting starts, so that whatever is set up on first use, the stamp
  // included, is not charged to the loop.
  database->ReadRecord(1, buffer);
  const AsteroidRecord first = ParseRecord(buffer);
  ElmLine first_line = BuildElmBody(first, ComputeElements(first), {});
  StampElmLine(first_line, stamps.For(kStampTime, {}));

  allocations = 0;
  counting_allocations = true;
  // No trace or expectation belongs inside this loop, because the framework could allocate and
  // spoil the count.
  for (int n = 1; n <= 6; ++n) {  // 6: the zero-filled read past the end
    database->ReadRecord(n, buffer);
    const AsteroidRecord record = ParseRecord(buffer);
    // The read and the parse past the end are counted, but the zero record has to stop here: its
    // axis of 0 would make ComputeElements raise.
    if (n == 6) break;
    ElmLine line = BuildElmBody(record, ComputeElements(record), {});
    StampElmLine(line, stamps.For(kStampTime, {}));
    if (line.text[0] == '\0') break;  // keeps the line in use
  }
  // Counting stops before the check, which may allocate itself.
  counting_allocations = false;
  EXPECT_EQ(allocations, 0);
}

// The cache gives the stamp of the moment asked for, made again when the
// moment or the separators change, and the line built in two steps is the
// line built at once.
TEST(StampCache, GivesTheStampOfEachMoment) {
  // The order of the rows matters, as one cache serves them all: the same moment twice, a second
  // later, the same second with another separator, then back to the first moment. A cache that
  // compared only the time would return colons in the fourth row.
  CountrySettings dots;
  dots.time_separator = ".";
  // A serial counts days, so 1/86400 is one second: 14:03:09 becomes 14:03:10.
  const DateSerial next_second = kStampTime + 1.0 / 86400;
  struct Row {
    DateSerial now;
    CountrySettings country;
    const char* stamp;
  } rows[] = {
      {kStampTime, {}, "05-Feb-1999 14:03:09"},  {kStampTime, {}, "05-Feb-1999 14:03:09"},
      {next_second, {}, "05-Feb-1999 14:03:10"}, {next_second, dots, "05-Feb-1999 14.03.10"},
      {kStampTime, {}, "05-Feb-1999 14:03:09"},
  };
  StampCache stamps;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stamp);
    EXPECT_EQ(stamps.For(row.now, row.country).view(), row.stamp);
    // Asking again for the same moment must give the same stamp as one made without the cache.
    EXPECT_EQ(stamps.For(row.now, row.country), MakeElmStamp(row.now, row.country));
    ElmLine line = BuildElmBody(Ceres(), CeresElements(), row.country);
    StampElmLine(line, stamps.For(row.now, row.country));
    EXPECT_EQ(line, BuildElmLine(Ceres(), CeresElements(), row.now, row.country));
  }
  // A filled cache must still raise for a moment it cannot format, and not return the stamp it
  // holds.
  EXPECT_RAISES(stamps.For(2958466.0 + 365 * 1000, {}), ErrorCode::kIllegalFunctionCall);
}

// What reads as a file this program wrote: 161 columns and CR LF, and
// from column 126 the stamp's form: "Astorb.data ", the date and time
// characters where they belong (digits, the month's name, the separators)
// and blanks to the end of the line. The same test keeps --prune from
// removing another's file and --changed-only from keeping a damaged one.
TEST(ReadsAsElmFile, TheLineEndAndTheStampsForm) {
  // Filler in the first 125 columns shows that their content plays no part in the answer.
  const std::string body(125, 'x');
  // Pads the stamp with blanks to column 161 and adds CR LF, 163 bytes in all. In the rows below,
  // replace counts from 0, so 160 is column 161 and 161 is the CR.
  const auto file = [&](const std::string& stamp) {
    std::string line = body + stamp;
    line.resize(161, ' ');
    return line + "\r\n";
  };
  struct Row {
    const char* what;
    std::string bytes;
    bool reads;
  } rows[] = {
      {"a stamp", file("Astorb.data 05-Feb-1999 14:03:09"), true},
      {"a time separator of its own", file("Astorb.data 31-Dec-2026 23.59.00"), true},
      {"a separator of two bytes", file("Astorb.data 01-Jan-2000 00h 00h 00"), true},
      {"no stamp", file(""), false},
      {"Zstorb.data", file("Zstorb.data 05-Feb-1999 14:03:09"), false},
      {"NUL bytes in the date", file("Astorb.data 05-Feb-1999 14:03:09").replace(140, 21, 21, '\0'),
       false},
      {"no such month", file("Astorb.data 05-Fex-1999 14:03:09"), false},
      {"a letter for a digit", file("Astorb.data 05-Feb-1999 14:O3:09"), false},
      {"two separators unalike", file("Astorb.data 05-Feb-1999 14:03.09"), false},
      {"something after the stamp", file("Astorb.data 05-Feb-1999 14:03:09 x"), false},
      {"column 161 not blank", file("Astorb.data 05-Feb-1999 14:03:09").replace(160, 1, "x"), false},
      {"LF alone", file("Astorb.data 05-Feb-1999 14:03:09").replace(161, 2, " \n"), false},
      {"a byte short", file("Astorb.data 05-Feb-1999 14:03:09").substr(1), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ReadsAsElmFile(row.bytes), row.reads);
  }
  // A line the builder made must be recognised too. ReadsAsElmFile is given no country settings,
  // so it has to accept the separator it finds in the bytes.
  CountrySettings dotted;
  dotted.time_separator = ".";
  EXPECT_TRUE(ReadsAsElmFile(std::string(BuildElmLine(Ceres(), CeresElements(), kStampTime,
                                                      dotted)
                                             .view()) +
                             "\r\n"));
}

// The number is a float, and 1234567 is below 2^24 and so held exactly. It must appear with all
// seven digits and no exponent, while 1.5 keeps its fraction and gives a name with two dots.
TEST(ElmFileName, NumberInGeneralFormThenElm) {
  struct Row {
    float number;
    const char* expected;
  } rows[] = {{1, "1.elm"}, {433, "433.elm"}, {20461, "20461.elm"}, {1.5f, "1.5.elm"},
              {1234567, "1234567.elm"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(ElmFileName(row.number, {}), row.expected);
  }
}

}  // namespace
