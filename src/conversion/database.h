// ASTORB.DAT: opening it read-only (plain or gzip), reading records by
// number with the end rule, and cutting a record into its fields. The
// layout (266- or 267-character lines) is told from the first line when the
// file is opened; a record that would not lie in its columns is refused,
// never converted. Decompression is gzip_stream.h's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

class ByteStream;
struct FileInfo;
class DatabaseFile;
class Files;
class GzipStream;

// An open database: the file, the layout its first line told, the end flag
// and a block of the file kept in memory so that a scan does not cost one
// system call per record. A regular file is read at any offset; a gzip file
// or a stream (standard input) is read forward only, which is how both
// modes read: a scan from record 1, a block from its start up.
class Database {
 public:
  // Detects gzip from the first bytes and the layout from the first line
  // (a UTF-8 byte-order mark before it is skipped). Raises 5 with a detail
  // when the first line fits neither layout, before any record is read:
  // "first line has 300 characters; 266 or 267 expected".
  explicit Database(std::unique_ptr<DatabaseFile> file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // What the first line told, for the tests and the fuzzer to check it by.
  RecordLayout Layout() const { return layout_; }
  int SlotLength() const { return slot_length_; }
  int RecordLength() const;
  // True for a gzip file and a stream: records are read forward only.
  bool Sequential() const { return forward_ != nullptr; }
  bool Gzip() const { return gzip_ != nullptr; }
  // Standard input, or another stream that cannot be read again.
  bool Stream() const;
  // The host path of the file, or "standard input".
  const std::string& Name() const;

  // Record n (from 1): bytes from (n - 1) x slot length. Raises 63 for n < 1,
  // an offset beyond 32 bits unsigned, or, when Sequential, a record before
  // the last one read; buffer and flag then stay as they were. Raises 5
  // with a detail naming the record when its slot does not end in the line
  // end ("record 12: 265 characters; 266 expected"), or when it is the
  // last and is cut inside the columns the conversion reads; a last record
  // cut after them reads as the end rule says. Raises 57 (or the errno's
  // code) when the read itself fails, 5 for corrupt or cut gzip data.
  void ReadRecord(std::int32_t n, RecordBuffer& buffer);
  bool AtDatabaseEnd() const { return at_end_; }
  // True when the last read delivered nothing at all: the zero-filled
  // record after the end, not a record of the file.
  bool LastReadEmpty() const { return last_empty_; }

  // Records in the file, a short last slot counted: from its size for a
  // plain file, from the gzip trailer for a gzip file (exact for a file of
  // one member under 4 GiB, as published; a file of several members gives
  // the last member's count), nothing for a stream.
  std::optional<std::int64_t> RecordCount() const { return record_count_; }

  // Reads every slot after the last one read to the end of the file, as
  // ReadRecord reads them, so that a damaged file is known before anything
  // of it is written: raises what ReadRecord raises (5 for a slot out of its
  // columns, corrupt or cut gzip data) naming the record or the byte
  // offset. Afterwards RecordCount is the number of records read, and
  // EndIsWhole says whether the last slot held its line end. A file is
  // then read again from its start (Rewind); a stream is at its end.
  void CheckToEnd();
  // A file (not a stream) read again from record 1, as just opened.
  void Rewind();
  // Known after CheckToEnd, or after ReadRecord met the end: the file
  // ends with a whole slot (line end included), so that nothing can have
  // been cut off after it. False while the end has not been read.
  bool EndIsWhole() const { return end_read_ && !last_slot_short_; }

 private:
  // Copies what the file holds of [offset, offset + length) into `out`,
  // from the block in memory or fresh reads; returns the bytes delivered.
  int Fetch(std::uint64_t offset, int length, char* out);
  // The same bytes where they lie in the block, valid until the next read;
  // `delivered` is their count.
  const char* Window(std::uint64_t offset, int length, int& delivered);
  const char* WindowForward(std::uint64_t offset, int length, int& delivered);
  // The characters of the record before its line end (0 for nothing).
  std::size_t CheckSlot(std::int32_t n, const char* slot, int delivered) const;
  // The characters of the record before its line end.
  std::size_t CheckLineEnd(std::int32_t n, const char* slot, int delivered) const;
  void CheckBlankColumns(std::int32_t n, const char* slot, std::size_t line_length) const;

  std::unique_ptr<DatabaseFile> file_;
  std::unique_ptr<GzipStream> gzip_;
  ByteStream* forward_ = nullptr;  // null when the file is read at offsets
  RecordLayout layout_ = RecordLayout::kOriginal;
  int slot_length_ = kOriginalRecordLength + 1;
  std::uint64_t first_record_ = 0;  // 3 after a byte-order mark
  bool at_end_ = false;
  bool last_empty_ = false;
  std::int32_t last_read_ = 0;
  std::optional<std::int64_t> record_count_;
  std::unique_ptr<char[]> block_;
  std::uint64_t block_offset_ = 0;
  std::uint64_t block_valid_ = 0;  // bytes of block_ that hold file data
  bool forward_end_ = false;       // the forward stream has ended
  bool end_read_ = false;          // a read has delivered less than a slot
  bool last_slot_short_ = false;   // ... and more than nothing
};

// The layout told by the first line of the file (`file_start`, its first
// bytes; `whole_file` when they are all of it): 266 characters before LF or
// CR LF are the original layout, 267 the current one, and an empty file the
// original 267-byte slots. Sets `slot_length` to the first line's length
// with its line end (a file of one line without one counts as LF). Raises 5
// for any other first line: "first line has 300 characters; 266 or 267
// expected".
RecordLayout DetectLayout(std::string_view file_start, bool whole_file, int& slot_length);

// A database by name (a host path starting with '/', or a name on a drive),
// or standard input for "-": plain or gzip (told from the first bytes),
// either layout. Opened as the file layer opens a file to read (the same
// missing-file and missing-folder rule, letter case found): never waits, so
// a FIFO in the file's place cannot hold it, and refused with 75 when the
// opened file is no regular file. Raises 53, 76, 75 and the errno's code,
// each with the host path as detail; 5 as Database does. Standard input may
// be a pipe.
std::unique_ptr<Database> OpenDatabaseAt(Files& files, const std::string& name);
// The same for a host path resolved already, taken as it stands (the
// command line's: on POSIX a '\\' is a character of a name); `opened`
// describes the file opened, its identity among it.
std::unique_ptr<Database> OpenDatabaseAtHostPath(Files& files, const std::string& host_path,
                                                 FileInfo& opened);

// The two fields a search looks at, without touching the others (a field
// that would overflow elsewhere in the record must not stop a scan).
float ParseAsteroidNumber(const RecordBuffer& buffer);
// Raises exactly what ParseAsteroidNumber raises, and nothing otherwise;
// a field of digits and blanks alone, as in every published record, is
// passed without parsing it.
void CheckAsteroidNumber(const RecordBuffer& buffer);
FieldText<18> ParseAsteroidName(const RecordBuffer& buffer);

// A name as both searches compare it (the menu's and the command line's):
// the first 18 characters over 18 blanks, upper-cased.
//   "Ceres" -> "CERES" + 13 blanks; "1 Ceres" -> "1 CERES" + 11 blanks;
//   "Schwassmann-Wachmann" -> "SCHWASSMANN-WACHMA".
using NameKey = std::array<char, 18>;
NameKey MakeNameKey(std::string_view name);

// Cuts the fields by the buffer's layout. Numbers through ParseNumber;
// singles raise 6 when too large for single precision. A number field that
// does not read names itself as the failure's field: "asteroid number
// (columns 1-5) ' 9E99'", "mean anomaly (columns 115-124) '  9D999   '".
AsteroidRecord ParseRecord(const RecordBuffer& buffer);
// The same, given the asteroid number ParseAsteroidNumber has read from
// this buffer, so that a pass that needs the number first reads it once.
AsteroidRecord ParseRecord(const RecordBuffer& buffer, float asteroid_number);
