// The record reader: 1 MiB blocks read at an offset (a file cut short
// under a scan only ends it, where a mapping would fault) or forward
// through gzip, the checks that keep every record in its columns, and the
// field columns of both layouts.
#include "conversion/database.h"


#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <limits>

#include "conversion/byte_stream.h"
#include "conversion/gzip_stream.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "textconv/arithmetic.h"
#include "textconv/error_code.h"
#include "textconv/number_parse.h"
#include "textconv/text_ops.h"

namespace {

// 1 MiB holds about 3900 records: a scan of the whole file costs a few
// hundred reads instead of one per record.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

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

// The columns between fields that the publisher leaves blank in every
// record: between the epoch, the angles, the eccentricity, the dates and
// the uncertainties, whose fixed formats never fill them. Not every gap:
// the arc and the observation count abut at five digits each, the code
// group can fill the one before it, and the widened inclination and
// semimajor axis took the gaps before them. A line one column off puts
// digits here.
constexpr std::array<int, 12> kOriginalBlankColumns{105, 114, 125, 136, 157, 181,
                                                    190, 198, 207, 216, 224, 250};
constexpr std::array<int, 12> kCurrentBlankColumns{106, 115, 126, 137, 158, 182,
                                                   191, 199, 208, 217, 225, 251};

const std::array<int, 12>& BlankColumnsOf(RecordLayout layout) {
  return layout == RecordLayout::kCurrent ? kCurrentBlankColumns : kOriginalBlankColumns;
}

const Columns& ColumnsOf(RecordLayout layout) {
  return layout == RecordLayout::kCurrent ? kCurrentColumns : kOriginalColumns;
}

std::string_view FieldView(const RecordBuffer& buffer, Column column) {
  return {buffer.bytes.data() + column.first - 1,
          static_cast<std::size_t>(column.width)};
}

// A number field that does not read raises with its name, columns and
// text as the field of the failure: "absolute magnitude (columns 40-47)
// '  9E99  '". Only a failure pays for the words.
[[noreturn]] void RaiseForField(RaisedError& failure, const char* name, const RecordBuffer& buffer,
                                Column column) {
  failure.field = std::string(name) + " (columns " + std::to_string(column.first) + "-" +
                  std::to_string(column.first + column.width - 1) + ") '" +
                  std::string(FieldView(buffer, column)) + "'";
  throw;
}

// Singles raise 6 when too large for single precision.
float SingleField(const RecordBuffer& buffer, Column column, const char* name) {
  try {
    return StoreSingle(ParseNumber(FieldView(buffer, column)));
  } catch (RaisedError& failure) {
    RaiseForField(failure, name, buffer, column);
  }
}

double DoubleField(const RecordBuffer& buffer, Column column, const char* name) {
  try {
    return ParseNumber(FieldView(buffer, column));
  } catch (RaisedError& failure) {
    RaiseForField(failure, name, buffer, column);
  }
}

template <std::size_t N>
FieldText<N> TextField(const RecordBuffer& buffer, Column column) {
  FieldText<N> text;
  std::memcpy(text.chars.data(), buffer.bytes.data() + column.first - 1, N);
  return text;
}

// The last column the conversion reads (the semimajor axis): a last
// record cut after it converts as a whole one would.
int LastReadColumn(RecordLayout layout) {
  const Column axis = ColumnsOf(layout).semimajor_axis;
  return axis.first + axis.width - 1;
}

// Enough to name the length of any first line a person would mistake for
// a record, and to see past a byte-order mark.
constexpr std::size_t kLayoutProbeSize = 4096;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Characters(std::size_t count) { return std::to_string(count) + " characters"; }

std::string Expected(std::size_t length) { return "; " + std::to_string(length) + " expected"; }

}  // namespace

Database::Database(std::unique_ptr<DatabaseFile> file)
    : file_(std::move(file)), block_(new char[kBlockSize]) {
  // What the file's content measures, where that can be known up front.
  std::optional<std::uint64_t> content_size;
  const bool gzip = IsGzipStart(file_->Peek(2));
  if (gzip) {
    gzip_ = std::make_unique<GzipStream>(*file_, file_->Name());
    forward_ = gzip_.get();
  } else if (!file_->Seekable()) {
    forward_ = file_.get();
  }
  if (const std::optional<std::uint64_t> size = file_->Size()) {
    char trailer[4];
    if (!gzip) {
      content_size = size;
    } else if (*size >= 4 && file_->ReadAt(*size - 4, trailer, 4) == 4) {
      content_size = GzipTrailerSize({trailer, 4}).value_or(0);
    }
  }

  std::string start(kLayoutProbeSize + kByteOrderMark.size(), '\0');
  const int got = Fetch(0, static_cast<int>(start.size()), start.data());
  const bool whole_file = static_cast<std::size_t>(got) < start.size();
  start.resize(static_cast<std::size_t>(got));
  std::string_view text = start;
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
    first_record_ = kByteOrderMark.size();
  }
  layout_ = DetectLayout(text.substr(0, kLayoutProbeSize),
                         whole_file && text.size() <= kLayoutProbeSize, slot_length_);
  if (content_size) {
    const std::uint64_t bytes = *content_size > first_record_ ? *content_size - first_record_ : 0;
    const auto slot = static_cast<std::uint64_t>(slot_length_);
    record_count_ = static_cast<std::int64_t>((bytes + slot - 1) / slot);
  }
}

Database::~Database() = default;

int Database::RecordLength() const {
  return layout_ == RecordLayout::kCurrent ? kCurrentRecordLength : kOriginalRecordLength;
}

const std::string& Database::Name() const { return file_->Name(); }

int Database::Fetch(std::uint64_t offset, int length, char* out) {
  int delivered = 0;
  const char* bytes = Window(offset, length, delivered);
  if (delivered > 0) std::memcpy(out, bytes, static_cast<std::size_t>(delivered));
  return delivered;
}

const char* Database::Window(std::uint64_t offset, int length, int& delivered) {
  if (forward_ != nullptr) return WindowForward(offset, length, delivered);
  const std::uint64_t end = offset + static_cast<std::uint64_t>(length);
  if (offset < block_offset_ || end > block_offset_ + block_valid_) {
    // A block that ended short may have met an end that has moved since:
    // anything not wholly in memory is read afresh.
    block_valid_ = file_->ReadAt(offset, block_.get(), kBlockSize);
    block_offset_ = offset;
  }
  const std::uint64_t available =
      block_offset_ + block_valid_ > offset ? block_offset_ + block_valid_ - offset : 0;
  delivered = static_cast<int>(available < static_cast<std::uint64_t>(length) ? available : length);
  return delivered > 0 ? block_.get() + (offset - block_offset_) : block_.get();
}

// The block slides forward: what is still wanted moves to its front, the
// bytes before `offset` are read and dropped.
const char* Database::WindowForward(std::uint64_t offset, int length, int& delivered) {
  const std::uint64_t end = offset + static_cast<std::uint64_t>(length);
  std::uint64_t window_end = block_offset_ + block_valid_;
  if (end > window_end && !forward_end_) {
    if (offset >= window_end) {
      std::uint64_t skip = offset - window_end;
      while (skip > 0) {
        const std::size_t got = forward_->Read(
            block_.get(), skip < kBlockSize ? static_cast<std::size_t>(skip) : kBlockSize);
        if (got == 0) {
          forward_end_ = true;
          break;
        }
        skip -= got;
      }
      block_valid_ = 0;
    } else {
      const auto keep = static_cast<std::size_t>(window_end - offset);
      std::memmove(block_.get(), block_.get() + (offset - block_offset_), keep);
      block_valid_ = keep;
    }
    block_offset_ = offset;
    while (block_offset_ + block_valid_ < end && !forward_end_) {
      const std::size_t got =
          forward_->Read(block_.get() + block_valid_, kBlockSize - static_cast<std::size_t>(block_valid_));
      if (got == 0) forward_end_ = true;
      block_valid_ += got;
    }
    window_end = block_offset_ + block_valid_;
  }
  const std::uint64_t available = window_end > offset ? window_end - offset : 0;
  delivered = static_cast<int>(available < static_cast<std::uint64_t>(length) ? available : length);
  return delivered > 0 ? block_.get() + (offset - block_offset_) : block_.get();
}

// A slot must hold its record and then the line end, and no line end
// before it: one character too many or too few, or another line end, puts
// this record and every later one out of their columns. A short last slot
// (the end of the file) may lack its line end, or end in LF alone, and may
// be cut after the last column the conversion reads, never before it.
std::size_t Database::CheckSlot(std::int32_t n, const char* slot, int delivered) const {
  if (delivered == 0) return 0;
  const std::size_t line_length = CheckLineEnd(n, slot, delivered);
  CheckBlankColumns(n, slot, line_length);
  return line_length;
}

void Database::CheckBlankColumns(std::int32_t n, const char* slot, std::size_t line_length) const {
  const std::array<int, 12>& columns = BlankColumnsOf(layout_);
  if (line_length >= static_cast<std::size_t>(columns.back())) {
    // A whole line: all of them at once, without a branch per column.
    bool blank = true;
    for (const int column : columns) blank &= slot[column - 1] == ' ';
    if (blank) return;
  }
  for (const int column : columns) {
    // A short last line ends before some of them: what is not there holds
    // nothing out of place.
    if (static_cast<std::size_t>(column) > line_length) break;
    const char c = slot[column - 1];
    if (c == ' ') continue;
    const std::string shown = c == '\0' ? std::string("a zero byte") : std::string{'\'', c, '\''};
    Raise(ErrorCode::kIllegalFunctionCall,
          shown + " in column " + std::to_string(column) +
              ", which is blank in every record; the line is out of its columns",
          n);
  }
}

std::size_t Database::CheckLineEnd(std::int32_t n, const char* slot, int delivered) const {
  const auto record_length = static_cast<std::size_t>(RecordLength());
  const auto slot_length = static_cast<std::size_t>(slot_length_);
  const auto size = static_cast<std::size_t>(delivered);
  const bool crlf = slot_length == record_length + 2;
  const auto* line_feed = static_cast<const char*>(std::memchr(slot, '\n', size));
  const std::size_t line_end = line_feed != nullptr ? static_cast<std::size_t>(line_feed - slot) : size;
  std::size_t line_length = line_end;
  if (line_length > 0 && slot[line_length - 1] == '\r') --line_length;

  if (size == slot_length) {
    if (line_end == slot_length - 1 && (!crlf || slot[slot_length - 2] == '\r')) return record_length;
    if (line_feed == nullptr) {
      if (!crlf && slot[record_length] == '\r') {
        Raise(ErrorCode::kIllegalFunctionCall, "ends in CR LF; the lines end in LF", n);
      }
      Raise(ErrorCode::kIllegalFunctionCall,
            "more than " + Characters(record_length) + Expected(record_length), n);
    }
    if (line_length == record_length) {
      Raise(ErrorCode::kIllegalFunctionCall, "ends in LF; the lines end in CR LF", n);
    }
    Raise(ErrorCode::kIllegalFunctionCall, Characters(line_length) + Expected(record_length), n);
  }
  if (line_feed != nullptr && line_end != size - 1) {
    Raise(ErrorCode::kIllegalFunctionCall, Characters(line_length) + Expected(record_length), n);
  }
  if (line_length > record_length) {
    Raise(ErrorCode::kIllegalFunctionCall,
          "more than " + Characters(record_length) + Expected(record_length), n);
  }
  const auto last_column = static_cast<std::size_t>(LastReadColumn(layout_));
  if (line_length < last_column) {
    Raise(ErrorCode::kIllegalFunctionCall,
          "cut short after " + Characters(line_length) + "; the fields read run to column " +
              std::to_string(last_column),
          n);
  }
  return line_length;
}

void Database::ReadRecord(std::int32_t n, RecordBuffer& buffer) {
  if (n < 1) Raise(ErrorCode::kBadRecordNumber);
  const std::uint64_t offset =
      static_cast<std::uint64_t>(n - 1) * static_cast<std::uint64_t>(slot_length_);
  if (offset > 0xFFFFFFFFu) Raise(ErrorCode::kBadRecordNumber);
  if (forward_ != nullptr && n < last_read_) {
    Raise(ErrorCode::kBadRecordNumber,
          RecordText(n) + " lies behind the records read; " + Name() + " is read forward only");
  }

  // Checked where it lies in the block, then copied: a failing read leaves
  // the buffer alone, and a scan copies each record once.
  int delivered = 0;
  const char* slot = Window(first_record_ + offset, slot_length_, delivered);
  const std::size_t line_length = CheckSlot(n, slot, delivered);
  const int length = RecordLength();
  const int record_delivered = delivered < length ? delivered : length;
  if (delivered >= kCurrentRecordLength) {
    // A whole slot, as every record but perhaps the last: a copy of a size
    // known here, then the original layout's 267th byte (its line end)
    // zeroed again. In two halves: GCC copies 267 bytes at once with `rep
    // movsq`, whose start-up costs more than the copy, and halves with
    // vector moves.
    constexpr std::size_t kHalf = kCurrentRecordLength / 2;
    std::memcpy(buffer.bytes.data(), slot, kHalf);
    std::memcpy(buffer.bytes.data() + kHalf, slot + kHalf, kCurrentRecordLength - kHalf);
    if (length < kCurrentRecordLength) buffer.bytes[kCurrentRecordLength - 1] = '\0';
  } else {
    std::memcpy(buffer.bytes.data(), slot, static_cast<std::size_t>(record_delivered));
    // The undelivered tail (and the original layout's unused last byte) is zero.
    std::fill(buffer.bytes.begin() + record_delivered, buffer.bytes.end(), '\0');
  }
  buffer.layout = layout_;
  at_end_ = record_delivered < length;
  last_empty_ = record_delivered == 0;
  last_read_ = n;
  if (delivered < slot_length_) {
    // A CR LF file's last line may end in LF alone and still be whole.
    end_read_ = true;
    last_slot_short_ = delivered > 0 && (line_length != static_cast<std::size_t>(length) ||
                                         slot[static_cast<std::size_t>(delivered) - 1] != '\n');
  }
}

bool Database::Stream() const { return !file_->Seekable(); }

void Database::CheckToEnd() {
  RecordBuffer buffer;
  std::int32_t n = last_read_;
  do {
    if (n == std::numeric_limits<std::int32_t>::max()) Raise(ErrorCode::kBadRecordNumber);
    ReadRecord(++n, buffer);
  } while (!end_read_);
  record_count_ = LastReadEmpty() ? n - 1 : n;
  if (!Stream()) Rewind();
}

void Database::Rewind() {
  assert(!Stream());
  file_->Rewind();
  if (gzip_) {
    gzip_ = std::make_unique<GzipStream>(*file_, file_->Name());
    forward_ = gzip_.get();
  }
  block_offset_ = 0;
  block_valid_ = 0;
  forward_end_ = false;
  at_end_ = false;
  last_empty_ = false;
  last_read_ = 0;
}

RecordLayout DetectLayout(std::string_view file_start, bool whole_file, int& slot_length) {
  if (file_start.empty()) {
    slot_length = kOriginalRecordLength + 1;
    return RecordLayout::kOriginal;
  }
  const std::string accepted = "; " + std::to_string(kOriginalRecordLength) + " or " +
                               std::to_string(kCurrentRecordLength) + " expected";
  const auto line_feed = file_start.find('\n');
  if (line_feed == std::string_view::npos && !whole_file) {
    Raise(ErrorCode::kIllegalFunctionCall,
          "first line has more than " + Characters(file_start.size()) + accepted);
  }
  // A file of one line without its line end is that line; LF is assumed.
  const std::size_t line_end = line_feed != std::string_view::npos ? line_feed : file_start.size();
  std::size_t line_length = line_end;
  if (line_length > 0 && file_start[line_length - 1] == '\r') --line_length;
  if (line_length != kOriginalRecordLength && line_length != kCurrentRecordLength) {
    Raise(ErrorCode::kIllegalFunctionCall, "first line has " + Characters(line_length) + accepted);
  }
  slot_length = static_cast<int>(line_feed != std::string_view::npos ? line_feed + 1 : line_end + 1);
  return line_length == kCurrentRecordLength ? RecordLayout::kCurrent : RecordLayout::kOriginal;
}

namespace {

std::unique_ptr<Database> DatabaseOn(Files& files, const Files::OpenedForReading& opened) {
  auto file = std::make_unique<DatabaseFile>(files.System(), opened.file, opened.path, true,
                                             opened.info.size);
  return std::make_unique<Database>(std::move(file));
}

}  // namespace

std::unique_ptr<Database> OpenDatabaseAt(Files& files, const std::string& name) {
  if (name == "-") {
    return std::make_unique<Database>(
        std::make_unique<DatabaseFile>(files.System(), kStandardInput, "standard input", false));
  }
  // Read-only and never created: a database that vanished since start-up
  // must be reported, not replaced by an empty file. The open never waits
  // (a FIFO put in its place would block it until a writer came) and checks
  // the opened file, not the name, which can change in between.
  return DatabaseOn(files, files.OpenOutsideSlots(name));
}

std::unique_ptr<Database> OpenDatabaseAtHostPath(Files& files, const std::string& host_path,
                                                 FileInfo& opened) {
  const Files::OpenedForReading file = files.OpenHostPathOutsideSlots(host_path);
  opened = file.info;
  return DatabaseOn(files, file);
}

float ParseAsteroidNumber(const RecordBuffer& buffer) {
  // Rounded down in extended precision before the store: 12.7 -> 12,
  // -3.5 -> -4.
  const Column column = ColumnsOf(buffer.layout).number;
  try {
    return StoreSingle(FloorNumber(ParseNumber(FieldView(buffer, column))));
  } catch (RaisedError& failure) {
    RaiseForField(failure, "asteroid number", buffer, column);
  }
}

void CheckAsteroidNumber(const RecordBuffer& buffer) {
  // Digits and blanks read whatever their order (blanks are skipped between
  // digits), and six digits stay far below any limit: only another
  // character can make the field fail.
  for (const char c : FieldView(buffer, ColumnsOf(buffer.layout).number)) {
    if (c != ' ' && (c < '0' || c > '9')) {
      ParseAsteroidNumber(buffer);
      return;
    }
  }
}

FieldText<18> ParseAsteroidName(const RecordBuffer& buffer) {
  return TextField<18>(buffer, ColumnsOf(buffer.layout).name);
}

NameKey MakeNameKey(std::string_view name) {
  NameKey key;
  key.fill(' ');
  for (std::size_t i = 0; i < key.size() && i < name.size(); ++i) key[i] = UpperCaseChar(name[i]);
  return key;
}

AsteroidRecord ParseRecord(const RecordBuffer& buffer) {
  return ParseRecord(buffer, ParseAsteroidNumber(buffer));
}

AsteroidRecord ParseRecord(const RecordBuffer& buffer, float asteroid_number) {
  const Columns& c = ColumnsOf(buffer.layout);
  AsteroidRecord record;
  record.AsteroidNumber = asteroid_number;
  record.AsteroidName = TextField<18>(buffer, c.name);
  record.OrbitComputer = TextField<15>(buffer, c.orbit_computer);
  record.AbsMagnitude = SingleField(buffer, c.abs_magnitude, "absolute magnitude");
  record.SlopeParameter = SingleField(buffer, c.slope, "slope parameter");
  record.ColourIndex = SingleField(buffer, c.colour, "colour index");
  record.IrasDiameter = SingleField(buffer, c.iras_diameter, "IRAS diameter");
  record.IrasClass = TextField<7>(buffer, c.iras_class);
  record.CodeGroup = SingleField(buffer, c.code_group, "code group");
  record.ArcDays = SingleField(buffer, c.arc_days, "arc in days");
  record.ObservationCount = SingleField(buffer, c.observations, "observation count");
  record.Epoch = TextField<8>(buffer, c.epoch);
  record.MeanAnomaly = DoubleField(buffer, c.mean_anomaly, "mean anomaly");
  record.ArgPerihelion = DoubleField(buffer, c.arg_perihelion, "argument of perihelion");
  record.AscendingNode = DoubleField(buffer, c.node, "ascending node");
  record.Inclination = DoubleField(buffer, c.inclination, "inclination");
  record.Eccentricity = DoubleField(buffer, c.eccentricity, "eccentricity");
  record.SemimajorAxis = DoubleField(buffer, c.semimajor_axis, "semimajor axis");
  record.OrbitDate = TextField<8>(buffer, c.orbit_date);
  record.Ceu = SingleField(buffer, c.ceu, "CEU");
  record.CeuRate = SingleField(buffer, c.ceu_rate, "CEU rate");
  record.CeuDate = TextField<8>(buffer, c.ceu_date);
  record.Peu = SingleField(buffer, c.peu, "PEU");
  record.PeuBlock1 = TextField<25>(buffer, c.peu_block1);
  record.PeuBlock2 = TextField<16>(buffer, c.peu_block2);
  return record;
}
