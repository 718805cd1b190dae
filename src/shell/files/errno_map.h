// errno -> ErrorCode for the file operations. Pure; the caller says what the
// failed call was about where one errno means two things.
#pragma once

#include "textconv/error_code.h"

enum class ErrnoContext {
  kFile,           // ENOENT: the file itself is missing -> 53
  kDirectory,      // ENOENT: a directory of the name is missing -> 76
  kDirectoryFull,  // ENOSPC/EDQUOT while making a new entry on a file system
                   // that still has free blocks and inodes: the directory
                   // itself can take no more -> 67 (ENOENT -> 76)
};

// ENOENT 53/76 (by context); ENOTDIR 76; EACCES, EPERM, EISDIR 75; EROFS,
// ETXTBSY 70; ENOSPC, EDQUOT 61 (67 for kDirectoryFull); EMFILE, ENFILE 67;
// ENAMETOOLONG, EILSEQ 64; ENOMEDIUM 71; EIO and anything else 57.
ErrorCode ErrorCodeForErrno(int err, ErrnoContext context = ErrnoContext::kFile);
