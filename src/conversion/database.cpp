// The record reader: a read-only descriptor, 1 MiB blocks read with pread
// (a file cut short under a scan only ends it, where a mapping would fault)
// and the field columns of both layouts.
#include "conversion/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/errno_map.h"
#include "shell/files.h"
#include "shell/program.h"
#include "textconv/arithmetic.h"
#include "textconv/error_code.h"
#include "textconv/number_parse.h"

namespace {

// 1 MiB holds about 3900 records: a scan of the whole file costs a few
// hundred reads instead of one per record.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// Enough to see the end of a first line of either layout with CR LF.
constexpr std::size_t kLayoutProbeSize = 512;

struct Column {
  int first;  // 1-based byte position, inclusive
  int width;
};

// Both layouts' fields, cut by position, never at blanks: names contain
// blanks and a blank number field reads as 0.
struct Columns {
  Column number, name, orbit_computer, abs_magnitude, slope, colour,
      iras_diameter, iras_class, code_group, arc_days, observations, epoch,
      mean_anomaly, arg_perihelion, node, inclination, eccentricity,
      semimajor_axis, orbit_date, ceu, ceu_rate, ceu_date, peu, peu_block1,
      peu_block2;
};

constexpr Columns kOriginalColumns{
    {1, 5},    {7, 18},   {25, 15},  {40, 8},   {49, 4},   {54, 4},
    {59, 5},   {65, 7},   {73, 21},  {95, 5},   {101, 4},  {106, 8},
    {115, 10}, {126, 10}, {137, 10}, {148, 9},  {158, 10}, {169, 12},
    {182, 8},  {191, 7},  {199, 8},  {208, 8},  {217, 7},  {225, 25},
    {251, 16}};

// The six-column number pushed every field one column right, except the
// inclination and the semimajor axis, which the publisher widened into the
// blank column before them: an inclination of 100 degrees or more abuts
// the node, a semimajor axis of 1000 AU or more the eccentricity.
constexpr Columns kCurrentColumns{
    {1, 6},    {8, 18},   {26, 15},  {41, 8},   {50, 4},   {55, 4},
    {60, 5},   {66, 7},   {74, 21},  {96, 5},   {102, 4},  {107, 8},
    {116, 10}, {127, 10}, {138, 10}, {148, 10}, {159, 10}, {169, 13},
    {183, 8},  {192, 7},  {200, 8},  {209, 8},  {218, 7},  {226, 25},
    {252, 16}};

const Columns& ColumnsOf(RecordLayout layout) {
  return layout == RecordLayout::kCurrent ? kCurrentColumns : kOriginalColumns;
}

std::string_view FieldView(const RecordBuffer& buffer, Column column) {
  return {buffer.bytes.data() + column.first - 1,
          static_cast<std::size_t>(column.width)};
}

float SingleField(const RecordBuffer& buffer, Column column) {
  return StoreSingle(ParseNumber(FieldView(buffer, column)));
}

double DoubleField(const RecordBuffer& buffer, Column column) {
  return ParseNumber(FieldView(buffer, column));
}

template <std::size_t N>
FieldText<N> TextField(const RecordBuffer& buffer, Column column) {
  FieldText<N> text;
  std::memcpy(text.chars.data(), buffer.bytes.data() + column.first - 1, N);
  return text;
}

ErrorCode OpenFailureCode(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      // A missing directory in the name is a path fault, not a missing file.
      const auto slash = path.find_last_of('/');
      if (slash == std::string::npos) return ErrorCode::kFileNotFound;
      struct stat info;
      const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
      if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return ErrorCode::kPathNotFound;
      }
      return ErrorCode::kFileNotFound;
    }
    default:
      return ErrorCodeForErrno(error, ErrnoContext::kFile);
  }
}

// Reads up to `length` bytes at `offset`, retrying interrupted and partial
// reads; stops at the end of the file. Raises the errno's code (57 for a
// failing device).
std::size_t ReadAt(int fd, char* out, std::size_t length, std::uint64_t offset) {
  std::size_t total = 0;
  while (total < length) {
    const ssize_t got = pread(fd, out + total, length - total,
                              static_cast<off_t>(offset + total));
    if (got < 0) {
      if (errno == EINTR) continue;
      Raise(ErrorCodeForErrno(errno));
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

}  // namespace

Database::Database(int fd, RecordLayout layout, int slot_length)
    : fd_(fd),
      layout_(layout),
      slot_length_(slot_length),
      block_(new char[kBlockSize]) {}

Database::~Database() { close(fd_); }

int Database::record_length() const {
  return layout_ == RecordLayout::kCurrent ? kCurrentRecordLength
                                           : kOriginalRecordLength;
}

int Database::Fetch(std::uint64_t offset, int length, char* out) {
  const std::uint64_t end = offset + static_cast<std::uint64_t>(length);
  if (offset < block_offset_ || end > block_offset_ + block_valid_) {
    // A block that ended short may have met an end that has moved since:
    // anything not wholly in memory is read afresh.
    block_valid_ = ReadAt(fd_, block_.get(), kBlockSize, offset);
    block_offset_ = offset;
  }
  const std::uint64_t available = block_offset_ + block_valid_ > offset
                                      ? block_offset_ + block_valid_ - offset
                                      : 0;
  const int delivered =
      static_cast<int>(available < static_cast<std::uint64_t>(length) ? available : length);
  std::memcpy(out, block_.get() + (offset - block_offset_), static_cast<std::size_t>(delivered));
  return delivered;
}

void Database::ReadRecord(std::int32_t n, RecordBuffer& buffer) {
  if (n < 1) Raise(ErrorCode::kBadRecordNumber);
  const std::uint64_t offset =
      static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(slot_length_);
  if (offset > 0xFFFFFFFFu) Raise(ErrorCode::kBadRecordNumber);

  // Read into a scratch copy first: a failing read leaves the buffer alone.
  std::array<char, kCurrentRecordLength> bytes{};
  const int length = record_length();
  const int delivered = Fetch(offset, length, bytes.data());
  buffer.bytes = bytes;  // the undelivered tail stays zero
  buffer.layout = layout_;
  at_end_ = delivered < length;
}

RecordLayout DetectLayout(std::string_view file_start, int& slot_length) {
  const auto line_feed = file_start.find('\n');
  if (line_feed != std::string_view::npos) {
    std::size_t line_length = line_feed;
    if (line_length > 0 && file_start[line_length - 1] == '\r') --line_length;
    if (line_length == kOriginalRecordLength || line_length == kCurrentRecordLength) {
      slot_length = static_cast<int>(line_feed + 1);
      return line_length == kCurrentRecordLength ? RecordLayout::kCurrent
                                                 : RecordLayout::kOriginal;
    }
  }
  slot_length = kOriginalRecordLength + 1;
  return RecordLayout::kOriginal;
}

std::unique_ptr<Database> OpenDatabaseAt(const std::string& host_path) {
  if (host_path.find('\0') != std::string::npos) Raise(ErrorCode::kBadFileName);
  // Read-only and never created: a database that vanished since start-up
  // must be reported, not replaced by an empty file.
  int fd;
  do {
    fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Raise(OpenFailureCode(errno, host_path));

  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    Raise(ErrorCode::kPathFileAccessError);
  }

  std::array<char, kLayoutProbeSize> start{};
  std::size_t got;
  try {
    got = ReadAt(fd, start.data(), start.size(), 0);
  } catch (const RaisedError&) {
    close(fd);
    throw;
  }
  int slot_length = 0;
  const RecordLayout layout = DetectLayout({start.data(), got}, slot_length);
  return std::make_unique<Database>(fd, layout, slot_length);
}

std::unique_ptr<Database> OpenDatabase(Program& program) {
  // Joined as it stands: a trailing backslash in AstorbDir is kept.
  return OpenDatabaseAt(program.files.HostPath(program.AstorbDir + "\\" + "astorb.dat"));
}

float ParseAsteroidNumber(const RecordBuffer& buffer) {
  // Rounded down in extended precision before the store: 12.7 -> 12,
  // -3.5 -> -4.
  return StoreSingle(FloorNumber(ParseNumber(FieldView(buffer, ColumnsOf(buffer.layout).number))));
}

FieldText<18> ParseAsteroidName(const RecordBuffer& buffer) {
  return TextField<18>(buffer, ColumnsOf(buffer.layout).name);
}

AsteroidRecord ParseRecord(const RecordBuffer& buffer) {
  const Columns& c = ColumnsOf(buffer.layout);
  AsteroidRecord record;
  record.AsteroidNumber = ParseAsteroidNumber(buffer);
  record.AsteroidName = TextField<18>(buffer, c.name);
  record.OrbitComputer = TextField<15>(buffer, c.orbit_computer);
  record.AbsMagnitude = SingleField(buffer, c.abs_magnitude);
  record.SlopeParameter = SingleField(buffer, c.slope);
  record.ColourIndex = SingleField(buffer, c.colour);
  record.IrasDiameter = SingleField(buffer, c.iras_diameter);
  record.IrasClass = TextField<7>(buffer, c.iras_class);
  record.CodeGroup = SingleField(buffer, c.code_group);
  record.ArcDays = SingleField(buffer, c.arc_days);
  record.ObservationCount = SingleField(buffer, c.observations);
  record.Epoch = TextField<8>(buffer, c.epoch);
  record.MeanAnomaly = DoubleField(buffer, c.mean_anomaly);
  record.ArgPerihelion = DoubleField(buffer, c.arg_perihelion);
  record.AscendingNode = DoubleField(buffer, c.node);
  record.Inclination = DoubleField(buffer, c.inclination);
  record.Eccentricity = DoubleField(buffer, c.eccentricity);
  record.SemimajorAxis = DoubleField(buffer, c.semimajor_axis);
  record.OrbitDate = TextField<8>(buffer, c.orbit_date);
  record.Ceu = SingleField(buffer, c.ceu);
  record.CeuRate = SingleField(buffer, c.ceu_rate);
  record.CeuDate = TextField<8>(buffer, c.ceu_date);
  record.Peu = SingleField(buffer, c.peu);
  record.PeuBlock1 = TextField<25>(buffer, c.peu_block1);
  record.PeuBlock2 = TextField<16>(buffer, c.peu_block2);
  return record;
}
