// Operations made of the FileSystem seam's calls, shared by the file layer
// and the command line: everything written, a file read to its end, a
// folder made with its parents. Each returns 0 or -errno and never raises.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shell/files/file_system.h"

// Writes all of `data` from the handle's position, or at `offset` on when
// given, in as many writes as the file system takes. A write that takes
// nothing counts as a full disk (-ENOSPC). `written`, when given, says how
// many bytes got there, a failure's too.
int WriteAll(FileSystem& fs, FileHandle file, std::string_view data,
             std::optional<FileSize> offset = std::nullopt, std::size_t* written = nullptr);

// Everything `file` gives from its position to its end, appended to `text`
// (-EINTR when a termination signal came while it waited).
int ReadToEnd(FileSystem& fs, FileHandle file, std::string& text);

// All of the file at `path`, appended to `text`; `info` describes the
// file opened. OpenToRead takes regular files alone, so a FIFO (bash's
// <(...)) is -EPERM here.
int ReadWholeFile(FileSystem& fs, const std::string& path, std::string& text, FileInfo& info);

// `dir` and the folders above it that are missing, as mkdir -p makes them
// (host paths, '/' between names); 0 when it is a folder already, else the
// -errno of the step that failed.
int MakeFolders(FileSystem& fs, const std::string& dir);
