// The least work a block run needs, without any conversion: read every
// record's bytes from the database in large blocks and write one 163-byte
// file per record, named as the program names it (<record>.elm). What the
// machine allows for that is the yardstick for the program's block mode.
//
//   write_limit_tool VARIANT DATABASE DIRECTORY [COUNT]
//
// VARIANT: fresh   open(O_CREAT | O_EXCL), write, close (an empty folder)
//          trunc   open(O_CREAT | O_TRUNC), write, close (over earlier files)
//          inplace open an existing file, pwrite at offset 0, close
//          rename  a temporary name written, closed and renamed over the file
// COUNT defaults to every record of the file. Prints the files written and
// the seconds taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "write_whole.h"

namespace {

enum class Variant { kFresh, kTrunc, kInPlace, kRename };

constexpr size_t kBlockSize = size_t{1} << 20;
constexpr size_t kFileSize = 163;  // 161 columns + CR LF
constexpr size_t kLineLength = kFileSize - 2;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "write_limit_tool: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

int Usage() {
  std::fprintf(stderr,
               "usage: write_limit_tool fresh|trunc|inplace|rename DATABASE DIRECTORY [COUNT]\n");
  return 2;
}

void WriteFile(Variant variant, const std::string& path, const std::string& temp,
               const char* content) {
  int fd = -1;
  switch (variant) {
    case Variant::kFresh:
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 || !WriteWhole(fd, content, kFileSize)) Fail(path);
      break;
    case Variant::kTrunc:
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd < 0 || !WriteWhole(fd, content, kFileSize)) Fail(path);
      break;
    case Variant::kInPlace:
      fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 || ::pwrite(fd, content, kFileSize, 0) != static_cast<ssize_t>(kFileSize)) {
        Fail(path);
      }
      break;
    case Variant::kRename:
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 || !WriteWhole(fd, content, kFileSize)) Fail(temp);
      break;
  }
  if (::close(fd) != 0) Fail(path);
  if (variant == Variant::kRename && ::rename(temp.c_str(), path.c_str()) != 0) Fail(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return Usage();
  const std::string_view name = argv[1];
  Variant variant;
  if (name == "fresh") {
    variant = Variant::kFresh;
  } else if (name == "trunc") {
    variant = Variant::kTrunc;
  } else if (name == "inplace") {
    variant = Variant::kInPlace;
  } else if (name == "rename") {
    variant = Variant::kRename;
  } else {
    return Usage();
  }
  long limit = -1;
  if (argc == 5) {
    char* end = nullptr;
    limit = std::strtol(argv[4], &end, 10);
    if (*end != '\0' || limit < 0) return Usage();
  }
  const std::string directory = argv[3];

  const auto started = std::chrono::steady_clock::now();
  const int db = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (db < 0) Fail(argv[2]);
  std::string block(kBlockSize, '\0');
  size_t have = 0;   // bytes of block that hold file data
  size_t at = 0;     // next record in block
  size_t slot = 0;   // record length with its line end, from the first line
  bool ended = false;
  char content[kFileSize];
  std::string path, temp = directory + "/.limit.tmp";
  long written = 0;
  while (limit < 0 || written < limit) {
    if (!ended && (slot == 0 || have - at < slot)) {
      // Keep the partial record, then fill the rest of the block.
      std::memmove(block.data(), block.data() + at, have - at);
      have -= at;
      at = 0;
      while (have < block.size()) {
        const ssize_t n = ::read(db, block.data() + have, block.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(argv[2]);
        if (n == 0) {
          ended = true;
          break;
        }
        have += static_cast<size_t>(n);
      }
      if (slot == 0) {
        const void* line_end = std::memchr(block.data(), '\n', have);
        if (line_end == nullptr) break;
        slot = static_cast<size_t>(static_cast<const char*>(line_end) - block.data()) + 1;
      }
    }
    if (have - at < slot) break;  // the end of the file
    std::memcpy(content, block.data() + at, kLineLength);
    content[kLineLength] = '\r';
    content[kLineLength + 1] = '\n';
    at += slot;
    ++written;
    path.assign(directory).append("/").append(std::to_string(written)).append(".elm");
    WriteFile(variant, path, temp, content);
  }
  ::close(db);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%ld files in %.3f s: %.0f files/s\n", written, seconds,
              seconds > 0 ? static_cast<double>(written) / seconds : 0.0);
  return 0;
}
