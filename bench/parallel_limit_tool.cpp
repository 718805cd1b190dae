// The least work a convert run with several workers needs, without any
// conversion: one 163-byte file per record of the database, named as the
// program names it (<record>.elm), handled by THREADS threads that take
// batches of 128 records in turn, as the program's workers do. The
// database is mapped whole; the threads take its records' bytes as they
// stand. What the machine allows for that is the yardstick for
// `vantrel convert --jobs N`.
//
//   parallel_limit_tool VARIANT THREADS DATABASE DIRECTORY [COUNT]
//
// VARIANT: fresh   open(O_CREAT | O_EXCL), write, close (an empty folder)
//          inplace open an existing file, pwrite at offset 0, close
//          compare open an existing file read-only, read 163 bytes, compare
//                  them with the record's, close (--changed-only when
//                  nothing changed)
//          evict   open, posix_fadvise(POSIX_FADV_DONTNEED), close: drops
//                  the files' data pages from the page cache (not timed as
//                  a limit; it makes the state days after a run)
// COUNT defaults to every record of the file. Prints the files handled and
// the seconds taken.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "write_whole.h"

namespace {

enum class Variant { kFresh, kInPlace, kCompare, kEvict };

constexpr size_t kFileSize = 163;  // 161 columns + CR LF
constexpr size_t kLineLength = kFileSize - 2;
constexpr long kBatch = 128;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "parallel_limit_tool: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

int Usage() {
  std::fprintf(stderr,
               "usage: parallel_limit_tool fresh|inplace|compare|evict THREADS DATABASE "
               "DIRECTORY [COUNT]\n");
  return 2;
}

// The one file of record `n` (from 1); true when a compare found it equal.
bool Handle(Variant variant, const std::string& path, const char* content) {
  int fd = -1;
  bool same = false;
  switch (variant) {
    case Variant::kFresh:
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 || !WriteWhole(fd, content, kFileSize)) Fail(path);
      break;
    case Variant::kInPlace:
      fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 || ::pwrite(fd, content, kFileSize, 0) != static_cast<ssize_t>(kFileSize)) {
        Fail(path);
      }
      break;
    case Variant::kCompare: {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      char old[kFileSize];
      if (fd < 0 || ::pread(fd, old, kFileSize, 0) != static_cast<ssize_t>(kFileSize)) Fail(path);
      same = std::memcmp(old, content, kFileSize - 38) == 0;
      break;
    }
    case Variant::kEvict:
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) Fail(path);
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      break;
  }
  if (::close(fd) != 0) Fail(path);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) return Usage();
  const std::string_view name = argv[1];
  Variant variant;
  if (name == "fresh") {
    variant = Variant::kFresh;
  } else if (name == "inplace") {
    variant = Variant::kInPlace;
  } else if (name == "compare") {
    variant = Variant::kCompare;
  } else if (name == "evict") {
    variant = Variant::kEvict;
  } else {
    return Usage();
  }
  const int threads = std::atoi(argv[2]);
  if (threads < 1 || threads > 256) return Usage();
  long limit = -1;
  if (argc == 6) {
    char* end = nullptr;
    limit = std::strtol(argv[5], &end, 10);
    if (*end != '\0' || limit < 0) return Usage();
  }
  const std::string directory = argv[4];

  const auto started = std::chrono::steady_clock::now();
  const int db = ::open(argv[3], O_RDONLY | O_CLOEXEC);
  if (db < 0) Fail(argv[3]);
  struct stat info {};
  if (::fstat(db, &info) != 0) Fail(argv[3]);
  const auto size = static_cast<size_t>(info.st_size);
  const char* data = size == 0 ? nullptr
                               : static_cast<const char*>(
                                     ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, db, 0));
  if (data == MAP_FAILED) Fail(argv[3]);
  const void* line_end = size == 0 ? nullptr : std::memchr(data, '\n', size);
  const size_t slot = line_end == nullptr ? 0 : static_cast<size_t>(static_cast<const char*>(line_end) - data) + 1;
  long records = slot == 0 ? 0 : static_cast<long>(size / slot);
  if (limit >= 0 && limit < records) records = limit;

  std::atomic<long> next{0};
  std::atomic<long> equal{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      std::string path;
      char content[kFileSize];
      long same = 0;
      for (;;) {
        const long first = next.fetch_add(kBatch);
        if (first >= records) break;
        for (long n = first; n < first + kBatch && n < records; ++n) {
          std::memcpy(content, data + static_cast<size_t>(n) * slot, kLineLength);
          content[kLineLength] = '\r';
          content[kLineLength + 1] = '\n';
          path.assign(directory).append("/").append(std::to_string(n + 1)).append(".elm");
          same += Handle(variant, path, content) ? 1 : 0;
        }
      }
      equal += same;
    });
  }
  for (std::thread& thread : pool) thread.join();
  ::close(db);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%ld files in %.3f s: %.0f files/s (%d threads, %ld equal)\n", records, seconds,
              seconds > 0 ? static_cast<double>(records) / seconds : 0.0, threads, equal.load());
  return 0;
}
