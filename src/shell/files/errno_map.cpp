/*
 * Turns an errno into an ErrorCode in one stateless switch; the context matters only for ENOENT,
 * ENOSPC and EDQUOT.
 */
#include "shell/files/errno_map.h"

#include "shell/files/errno_names.h"

// `err` is the positive number: a FileSystem result such as -ENOENT must be negated first, or it
// matches no case and becomes kDeviceIoError.
ErrorCode ErrorCodeForErrno(int err, ErrnoContext context) {
  switch (err) {
    case ENOENT:
      return context == ErrnoContext::kFile ? ErrorCode::kFileNotFound : ErrorCode::kPathNotFound;
    case ENOTDIR:
      return ErrorCode::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:  // a directory used as a file name
      return ErrorCode::kPathFileAccessError;
    case EROFS:
    case ETXTBSY:  // held by another program
      return ErrorCode::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      // kDirectory gives kDiskFull here, as kFile does.
      return context == ErrnoContext::kDirectoryFull ? ErrorCode::kTooManyFiles
                                                     : ErrorCode::kDiskFull;
    case EMFILE:
    case ENFILE:
      return ErrorCode::kTooManyFiles;
    case ENAMETOOLONG:
    case EILSEQ:
      return ErrorCode::kBadFileName;
    case ENOMEDIUM:
      return ErrorCode::kDiskNotReady;
    default:
      return ErrorCode::kDeviceIoError;
  }
}
