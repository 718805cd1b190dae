// A whole ASTORB.DAT of arbitrary bytes, opened and read record by record
// as block mode does, from the plain file and from its gzip file side by
// side: both open alike (the layout from a sane first line, or the same
// refusal), and every read gives the same record, end flag and failure.
// Of the plain file, each record holds exactly the file's bytes at its slot
// (zero bytes past the end), a whole slot read ends in its line end, the end
// flag is set by the first short read and never before, and every record
// converts or raises one of a damaged record's codes. Input that is itself
// gzip data (the seeds' compressed files, mutated) is read to its end or
// its first failure.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/database.h"
#include "conversion/elements.h"
#include "conversion/elm_line.h"
#include "conversion/gzip_stream.h"
#include "fuzz_check.h"
#include "scratch_dir.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "support/gzip_bytes.h"
#include "textconv/error_code.h"
#include "textconv/number_format.h"

namespace {

const std::string& Scratch() {
  static const std::string path = fuzz::ScratchDirectory("database-fuzz");
  return path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("writing the database");
    std::abort();
  }
  close(fd);
}

// What one step did: the failure it raised, if any.
struct Outcome {
  std::optional<RaisedError> failure;
  bool operator==(const Outcome& other) const {
    if (failure.has_value() != other.failure.has_value()) return false;
    return !failure || (failure->code == other.failure->code &&
                        failure->detail == other.failure->detail);
  }
};

template <typename Step>
Outcome Try(Step step) {
  try {
    step();
  } catch (const RaisedError& failure) {
    return {failure};
  }
  return {};
}

HostFileSystem host;
Files files(host, DriveMap::FromVariables({}));
constexpr DateSerial kNow = 36196.58552083333;

void ReadCompressedInput(std::string_view bytes) {
  const std::string path = Scratch() + "/astorb.dat.gz";
  WriteFile(path, bytes);
  try {
    const std::unique_ptr<Database> database = OpenDatabaseAt(files, path);
    RecordBuffer buffer;
    for (std::int32_t n = 1; !database->AtDatabaseEnd(); ++n) database->ReadRecord(n, buffer);
  } catch (const RaisedError& failure) {
    fuzz::RequireCode(failure.code, {5}, bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::AsText(data, size);
  if (IsGzipStart(bytes)) {
    ReadCompressedInput(bytes);
    return 0;
  }
  const std::string plain_path = Scratch() + "/astorb.dat";
  const std::string gzip_path = Scratch() + "/astorb.dat.gz";
  WriteFile(plain_path, bytes);
  WriteFile(gzip_path, Gzip(bytes));

  std::unique_ptr<Database> plain, gzip;
  const Outcome plain_open = Try([&] { plain = OpenDatabaseAt(files, plain_path); });
  const Outcome gzip_open = Try([&] { gzip = OpenDatabaseAt(files, gzip_path); });
  if (plain_open.failure) {
    fuzz::RequireCode(plain_open.failure->code, {5}, bytes);
    fuzz::Require(gzip_open == plain_open, "the gzip file is refused as the plain one", bytes);
    return 0;
  }
  fuzz::Require(!gzip_open.failure, "the gzip file opens as the plain one", bytes);
  const auto slot = static_cast<std::size_t>(plain->SlotLength());
  const auto length = static_cast<std::size_t>(plain->RecordLength());
  fuzz::Require(slot == length + 1 || slot == length + 2, "a slot is a record and its line end",
                bytes);
  fuzz::Require(gzip->Layout() == plain->Layout() && gzip->SlotLength() == plain->SlotLength(),
                "both files have one layout", bytes);
  fuzz::Require(gzip->RecordCount() == plain->RecordCount(), "both count the same records", bytes);
  fuzz::Require(!plain->AtDatabaseEnd(), "the end flag is clear after opening", bytes);
  const std::size_t base = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;

  const CountrySettings country;
  for (std::int32_t n = 1; !plain->AtDatabaseEnd(); ++n) {
    // A record that starts at or past the end is short, so it is the last.
    fuzz::Require(n == 1 || base + static_cast<std::size_t>(n - 2) * slot < size,
                  "the reading ends", bytes);
    RecordBuffer buffer, gzip_buffer;
    const Outcome read = Try([&] { plain->ReadRecord(n, buffer); });
    const Outcome gzip_read = Try([&] { gzip->ReadRecord(n, gzip_buffer); });
    fuzz::Require(gzip_read == read, "the gzip file reads as the plain one", bytes);
    if (read.failure) {
      fuzz::RequireCode(read.failure->code, {5}, bytes);
      break;
    }
    fuzz::Require(gzip_buffer == buffer && gzip->AtDatabaseEnd() == plain->AtDatabaseEnd(),
                  "the gzip file gives the same record", bytes);
    const std::size_t offset = base + static_cast<std::size_t>(n - 1) * slot;
    const std::size_t delivered = offset < size ? std::min(length, size - offset) : 0;
    fuzz::Require(std::memcmp(buffer.bytes.data(), data + offset, delivered) == 0,
                  "a record holds the file's bytes at its slot", bytes);
    fuzz::Require(std::all_of(buffer.bytes.begin() + static_cast<long>(delivered),
                              buffer.bytes.end(), [](char c) { return c == 0; }),
                  "what the file does not hold reads as zero bytes", bytes);
    fuzz::Require(plain->AtDatabaseEnd() == (delivered < length),
                  "the end flag says whether the read was short", bytes);
    if (offset + slot <= size) {
      fuzz::Require(data[offset + slot - 1] == '\n' &&
                        std::memchr(data + offset, '\n', slot - 1) == nullptr,
                    "a whole slot read ends in its line end and holds no other", bytes);
    }
    try {
      const AsteroidRecord record = ParseRecord(buffer);
      const EpochParts epoch = ComputeEpoch(record);
      if (epoch.EpochYear == 0) continue;  // where a block run stops quietly
      const ElementSet elements = ComputeOrbit(record, epoch);
      fuzz::Require(BuildElmLine(record, elements, kNow, country).view().size() == 161,
                    "the line has 161 characters", bytes);
    } catch (const RaisedError& failure) {
      fuzz::RequireCode(failure.code, {5, 6, 11, 13}, bytes);
    }
  }
  return 0;
}
