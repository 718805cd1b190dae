// A whole ASTORB.DAT of arbitrary bytes, opened and read record by record
// as block mode does: the layout is one of the two with a sane slot, each
// record holds exactly the file's bytes at its slot (zero bytes past the
// end), the end flag is set by the first short read and never before, and
// every record converts or raises one of a damaged record's codes.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/database.h"
#include "conversion/elements.h"
#include "conversion/elm_line.h"
#include "fuzz_check.h"
#include "scratch_dir.h"
#include "textconv/error_code.h"
#include "textconv/number_format.h"

namespace {

const std::string& DatabasePath() {
  static const std::string path = fuzz::ScratchDirectory("database-fuzz") + "/astorb.dat";
  return path;
}

void WriteDatabase(std::string_view bytes) {
  const int fd = open(DatabasePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("writing the database");
    std::abort();
  }
  close(fd);
}

constexpr DateSerial kNow = 36196.58552083333;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::AsText(data, size);
  WriteDatabase(bytes);
  const std::unique_ptr<Database> database = OpenDatabaseAt(DatabasePath());
  const auto slot = static_cast<std::size_t>(database->slot_length());
  const auto length = static_cast<std::size_t>(database->record_length());
  fuzz::Require(slot == length + 1 || slot == length + 2, "a slot is a record and its line end",
                bytes);
  fuzz::Require(!database->AtDatabaseEnd(), "the end flag is clear after opening", bytes);

  const CountrySettings country;
  for (std::int32_t n = 1; !database->AtDatabaseEnd(); ++n) {
    // A record that starts at or past the end is short, so it is the last.
    fuzz::Require(n == 1 || static_cast<std::size_t>(n - 2) * slot < size, "the reading ends",
                  bytes);
    RecordBuffer buffer;
    database->ReadRecord(n, buffer);
    const std::size_t offset = static_cast<std::size_t>(n - 1) * slot;
    const std::size_t delivered = offset < size ? std::min(length, size - offset) : 0;
    fuzz::Require(std::memcmp(buffer.bytes.data(), data + offset, delivered) == 0,
                  "a record holds the file's bytes at its slot", bytes);
    fuzz::Require(std::all_of(buffer.bytes.begin() + static_cast<long>(delivered),
                              buffer.bytes.end(), [](char c) { return c == 0; }),
                  "what the file does not hold reads as zero bytes", bytes);
    fuzz::Require(database->AtDatabaseEnd() == (delivered < length),
                  "the end flag says whether the read was short", bytes);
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
