// Whether a file already holds what a run would write, read without ever
// opening it for writing: the comparison behind --changed-only. Only a
// regular file of exactly the new size with one name is compared; a link,
// a file with other hard links, or one of another size is never taken as
// unchanged, so that the normal write replaces it as always.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/files/file_system.h"

// True when `path` itself (not what a symbolic link there points to) is a
// regular file with one link and content.size() bytes, and its bytes equal
// `content` but for the `free_count` bytes from offset `free_from`, which
// may differ where `file_holds` (given the file's bytes) says they are of
// the right form. False for everything else, a failure to look or to read
// included: the caller then writes the file and reports what fails there.
//   content "abcSTAMP\r\n", free 3..8: a file "abcOTHER\r\n" -> true,
//   "abdSTAMP\r\n" -> false, a link to "abcSTAMP\r\n" -> false.
bool FileMatchesExcept(FileSystem& fs, const std::string& path, std::string_view content,
                       std::size_t free_from, std::size_t free_count,
                       bool (*file_holds)(std::string_view bytes) = nullptr);
