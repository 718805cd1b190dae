// Reads a database the way block mode does, from a first record to the
// end, and nothing else: the reader's own cost (plain, or gzip through
// zlib) beside `zcat` of the same file.
//
//   read_database_tool PATH [FIRST]
//
// Prints the records read and the seconds taken, "1500000 records 2.345 s"
// (bench/run-all reads the seconds from it).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "conversion/database.h"
#include "shell/files/file_system.h"
#include "shell/files/files.h"
#include "textconv/error_code.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: read_database_tool PATH [FIRST]\n");
    return 64;
  }
  const std::int32_t first = argc == 3 ? static_cast<std::int32_t>(std::atol(argv[2])) : 1;
  HostFileSystem file_system;
  Files files(file_system, DriveMap::FromVariables({}));
  try {
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<Database> database = OpenDatabaseAt(files, argv[1]);
    RecordBuffer buffer;
    std::int64_t records = 0;
    for (std::int32_t n = first; !database->AtDatabaseEnd(); ++n) {
      database->ReadRecord(n, buffer);
      if (!database->LastReadEmpty()) ++records;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%lld records %.3f s\n", static_cast<long long>(records), seconds.count());
  } catch (const RaisedError& failure) {
    std::fprintf(stderr, "read_database_tool: error %d: %s\n", ErrorNumber(failure.code),
                 failure.detail.c_str());
    return 1;
  }
  return 0;
}
