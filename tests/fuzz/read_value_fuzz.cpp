// ReadValue on arbitrary settings-file bytes, through the file layer in a
// temporary drive: values until ErrorCode 62 and nothing else, all of them
// together no longer than the file, and the reading ends (every read
// consumes).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "scratch_dir.h"
#include "shell/files/drive_map.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "textconv/error_code.h"

namespace {

// One drive for the whole run.
const std::string& DriveRoot() { return fuzz::ScratchDirectory("read-value-fuzz"); }

void WriteSettings(std::string_view bytes) {
  const std::string path = DriveRoot() + "/Quimbel.ini";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("writing the settings file");
    std::abort();
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::AsText(data, size);
  WriteSettings(bytes);
  HostFileSystem host;
  Files files(host, DriveMap::FromVariables({{"VANTREL_DRIVE_C", DriveRoot()}}));
  files.OpenForReading("c:\\Quimbel.ini", 2);
  // A read that delivers a value consumes at least one byte, so there are
  // at most as many values as bytes (plus the read that meets the end).
  std::size_t delivered = 0;
  for (std::size_t reads = 0;; ++reads) {
    fuzz::Require(reads <= size, "the values end", bytes);
    try {
      delivered += files.ReadValue(2).size();
      fuzz::Require(delivered <= size, "the values together are no longer than the file", bytes);
    } catch (const RaisedError& failure) {
      fuzz::RequireCode(failure.code, {62}, bytes);
      break;
    }
  }
  files.CloseSlot(2);
  return 0;
}
