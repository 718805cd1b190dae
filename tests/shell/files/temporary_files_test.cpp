// The names of the temporary files: the writer's process read back from
// a name, nothing from a name this program does not make.
#include "shell/files/temporary_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TemporaryFileWriter, TheProcessOfANameThisProgramMakes) {
  EXPECT_EQ(TemporaryFileWriter(TemporaryFileName(4242, 7)), 4242);
  struct Row {
    const char* name;
    ProcessNumber writer;
  };
  const Row rows[] = {
      {".vantrel-123-4.tmp", 123},
      {".vantrel-123456789012345678-1.tmp", 123456789012345678},
      {".vantrel-1234567890123456789-1.tmp", 0},  // more digits than are taken
      {".vantrel-123.tmp", 0},
      {".vantrel-123-.tmp", 0},
      {".vantrel--4.tmp", 0},
      {".vantrel-12a-4.tmp", 0},
      {".vantrel-+12-4.tmp", 0},
      {".vantrel-12-4x.tmp", 0},
      {".vantrel-12-4.tmp.bak", 0},
      {"x.vantrel-12-4.tmp", 0},
      {"12.elm", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TemporaryFileWriter(row.name), row.writer);
  }
}

}  // namespace
