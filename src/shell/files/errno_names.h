// The errno names the file layer reports failures with. MinGW's <errno.h>
// lacks a few that only some file systems give; those get numbers of their
// own here, far above every value either C library uses, so that the
// Windows file system can report them and the mapping to ErrorCodes is the
// same table on both platforms.
#pragma once

#include <cerrno>

#ifndef EDQUOT
#define EDQUOT 4001  // the user's disk quota is used up
#endif
#ifndef ENOMEDIUM
#define ENOMEDIUM 4002  // a removable drive holds no medium
#endif
