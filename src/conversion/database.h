// ASTORB.DAT: opening it read-only, reading records by number with the end
// rule, and cutting a record into its fields. The layout (266- or
// 267-character lines) is told from the first line when the file is opened.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct Program;

// Where the fields lie: the original 266-character records, or the current
// 267-character ones with a six-column number that moved the rest right.
enum class RecordLayout : std::uint8_t {
  kOriginal,  // 267-byte slots, 266 bytes read, number in columns 1-5
  kCurrent,    // 268-byte slots, 267 bytes read, number in columns 1-6
};

constexpr int kOriginalRecordLength = 266;
constexpr int kCurrentRecordLength = 267;

// The bytes of one record exactly as read; what a short read did not
// deliver is zero bytes. `layout` says which columns apply.
struct RecordBuffer {
  std::array<char, kCurrentRecordLength> bytes{};
  RecordLayout layout = RecordLayout::kOriginal;
  bool operator==(const RecordBuffer&) const = default;
};

// A text field keeps its full width, blanks and zero bytes included.
template <std::size_t N>
struct FieldText {
  std::array<char, N> chars{};
  std::string_view view() const { return {chars.data(), N}; }
  bool operator==(const FieldText&) const = default;
};

struct AsteroidRecord {
  float AsteroidNumber = 0;  // floor of the number field; 0 when blank
  FieldText<18> AsteroidName;
  FieldText<15> OrbitComputer;
  float AbsMagnitude = 0;
  float SlopeParameter = 0;
  float ColourIndex = 0;
  float IrasDiameter = 0;
  FieldText<7> IrasClass;
  float CodeGroup = 0;
  float ArcDays = 0;
  float ObservationCount = 0;
  FieldText<8> Epoch;
  double MeanAnomaly = 0;
  double ArgPerihelion = 0;
  double AscendingNode = 0;
  double Inclination = 0;
  double Eccentricity = 0;
  double SemimajorAxis = 0;
  FieldText<8> OrbitDate;
  float Ceu = 0;
  float CeuRate = 0;
  FieldText<8> CeuDate;
  float Peu = 0;
  FieldText<25> PeuBlock1;
  FieldText<16> PeuBlock2;
  bool operator==(const AsteroidRecord&) const = default;
};

// An open database: read-only descriptor, the detected layout, the end flag
// and a block of the file kept in memory so that a scan does not cost one
// system call per record.
class Database {
 public:
  Database(int fd, RecordLayout layout, int slot_length);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  RecordLayout layout() const { return layout_; }
  int slot_length() const { return slot_length_; }
  int record_length() const;

  // Record n (from 1): bytes from (n - 1) x slot length. Raises 63 for n < 1
  // or an offset beyond 32 bits unsigned, leaving buffer and flag as they
  // were; raises 57 (or the errno's code) when the read itself fails.
  void ReadRecord(std::int32_t n, RecordBuffer& buffer);
  bool AtDatabaseEnd() const { return at_end_; }

 private:
  // Copies what the file holds of [offset, offset + length) into `out`,
  // from the block in memory or a fresh read; returns the bytes delivered.
  int Fetch(std::uint64_t offset, int length, char* out);

  int fd_;
  RecordLayout layout_;
  int slot_length_;
  bool at_end_ = false;
  std::unique_ptr<char[]> block_;
  std::uint64_t block_offset_ = 0;
  std::uint64_t block_valid_ = 0;  // bytes of block_ that hold file data
};

// The layout told by the start of the file: a first line of 266 characters
// (then LF or CR LF) is the original layout, of 267 the current one; an
// empty file or any other first line gives the original 267-byte slots.
// Sets `slot_length` to the first line's length with its line end.
RecordLayout DetectLayout(std::string_view file_start, int& slot_length);

// AstorbDir + "\" + "astorb.dat", opened for reading only (never created):
// a missing file raises 53, other failures their errno's code.
std::unique_ptr<Database> OpenDatabase(Program& program);

// Opens a database by host path (the part of OpenDatabase below the drive
// mapping).
std::unique_ptr<Database> OpenDatabaseAt(const std::string& host_path);

// The two fields a search looks at, without touching the others (a field
// that would overflow elsewhere in the record must not stop a scan).
float ParseAsteroidNumber(const RecordBuffer& buffer);
FieldText<18> ParseAsteroidName(const RecordBuffer& buffer);

// Cuts the fields by the buffer's layout. Numbers through ParseNumber;
// singles raise 6 when too large for single precision.
AsteroidRecord ParseRecord(const RecordBuffer& buffer);
