#include "shell/files/errno_map.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "shell/files/errno_names.h"

TEST(ErrorCodeForErrno, Table) {
  struct Row {
    int err;
    ErrnoContext context;
    int code;
  } rows[] = {
      {ENOENT, ErrnoContext::kFile, 53},
      {ENOENT, ErrnoContext::kDirectory, 76},
      {ENOENT, ErrnoContext::kDirectoryFull, 76},
      {ENOTDIR, ErrnoContext::kFile, 76},
      {EACCES, ErrnoContext::kFile, 75},
      {EPERM, ErrnoContext::kDirectory, 75},
      {EISDIR, ErrnoContext::kFile, 75},
      {EROFS, ErrnoContext::kFile, 70},
      {ETXTBSY, ErrnoContext::kFile, 70},
      {ENOSPC, ErrnoContext::kFile, 61},
      {EDQUOT, ErrnoContext::kDirectory, 61},
      {ENOSPC, ErrnoContext::kDirectoryFull, 67},
      {EDQUOT, ErrnoContext::kDirectoryFull, 67},
      {EMFILE, ErrnoContext::kFile, 67},
      {ENFILE, ErrnoContext::kFile, 67},
      {EIO, ErrnoContext::kFile, 57},
      {ENAMETOOLONG, ErrnoContext::kFile, 64},
      {EILSEQ, ErrnoContext::kDirectory, 64},
      {ENOMEDIUM, ErrnoContext::kFile, 71},
      {EBUSY, ErrnoContext::kFile, 57},
      {EXDEV, ErrnoContext::kDirectory, 57},
      {0, ErrnoContext::kFile, 57},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "errno " << row.err << " context "
                                    << static_cast<int>(row.context));
    EXPECT_EQ(ErrorNumber(ErrorCodeForErrno(row.err, row.context)), row.code);
  }
}
