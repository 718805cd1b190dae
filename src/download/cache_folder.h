// The cache folder of `vantrel update`: the kept copy, its state file, the
// part of a download and the update's lock, each file written through the
// FileSystem seam, never through a symbolic link, and a whole file renamed
// into place. HostCacheFolder, where it is when --cache does not say, is
// the platform's (cache_folder_posix.cpp, cache_folder_windows.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/files/file_system.h"

// The names in the folder.
inline constexpr const char* kKeptName = "astorb.dat.gz";
inline constexpr const char* kPartName = "astorb.dat.gz.part";
inline constexpr const char* kStateName = "astorb.state";
inline constexpr const char* kLockName = "update.lock";

class CacheFolder {
 public:
  CacheFolder(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  // The host path of `name` in the folder.
  std::string Of(const char* name) const;
  FileSystem& System() { return fs_; }

  // The folder with its missing parents; 0, or the -errno of the step that
  // failed (-EEXIST or -ENOTDIR when what stands there is no folder). The folder
  // may be a link the user made (a cache on another disk); the files in it
  // are never written through one.
  int Make();

  // A regular file's size; -1 when it is missing, -2 when the name is
  // anything else (a link, a folder).
  std::int64_t RegularSize(const char* name);

  // All of a small regular file (a link is not followed); nothing when it
  // cannot be read or holds more than a megabyte, which no file of ours
  // does.
  std::optional<std::string> Read(const char* name);

  // `text` as the whole new content of `name`: written under a temporary
  // name, then renamed over it. 0 or -errno; no temporary file remains.
  int WriteWhole(const char* name, std::string_view text);

  // Removes the temporary files of runs that are gone.
  void RemoveLeftovers();

 private:
  FileSystem& fs_;
  std::string path_;
  unsigned temporaries_ = 0;
};

// POSIX: $XDG_CACHE_HOME/vantrel when that is an absolute path, else
// $HOME/.cache/vantrel. Windows: %LOCALAPPDATA%/Vantrel. Nothing when the
// variables give no folder.
std::optional<std::string> HostCacheFolder();
