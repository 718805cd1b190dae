// Name resolution: from the program's names (drive letters, '\' or '/',
// any letter case) to host paths, with the directories it found kept for
// the run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/files/directory_listings.h"
#include "shell/files/drive_map.h"
#include "shell/files/file_system.h"
#include "textconv/error_code.h"

// '*' any run of characters, '?' one character, letters in either case;
// a trailing ".*" also matches a name without an extension.
// ("*.ELM", "3.elm") -> true; ("?.elm", "12.elm") -> false; ("Q*.*", "Quimbel") -> true.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

bool HasWildcard(std::string_view name);

// "~" alone or followed by a separator: a name in the home folder, taken as
// the host path there ("~/astro" is $HOME/astro).
bool IsHomeName(std::string_view name);

// A name taken apart: its directory on the host and its last part.
struct ResolvedName {
  std::string dir;         // host directory, as written until FindDirectory
  std::string leaf;        // last part as written; empty when the name is a directory
  size_t base_length = 0;  // the drive root (or "/") at the start of dir
  int drive = -1;          // 0-25, -1 for a host path
};

class NameResolver {
 public:
  NameResolver(FileSystem& fs, DriveMap drives, DirectoryListings& listings)
      : fs_(fs), drives_(std::move(drives)), listings_(listings) {}

  const DriveMap& Drives() const { return drives_; }

  // "X:rest" lies on drive X, anything else on `current_drive`; '\' and
  // '/' both separate; every drive's current directory is its root; a
  // name starting with '/' is a host path as it stands, and one starting
  // with "~/" the host path in the home folder. Raises 68 for a letter that
  // names no drive, 76 for "~" without a home folder, 64 for a name with a
  // NUL byte. The
  // directory part is not looked at: it is the name as written, or the
  // host directory found for it earlier in the run.
  ResolvedName Resolve(std::string_view name, char current_drive);
  // A host path that was resolved already (the command line's), taken as
  // it stands: only '/' separates, so that on POSIX a '\\' is a character
  // of a name, and ".." is the host's. "/srv/x\\y/a.dat" -> dir
  // "/srv/x\\y", leaf "a.dat"; "D:/elm/1.elm" -> dir "D:/elm". Each part
  // is still found whatever its case. Raises 64 for a NUL byte, 76 for a
  // path that does not start at a root ('/' or "X:/").
  ResolvedName ResolveHostPath(std::string_view host_path);
  // Walks the directory part from the root: each part as written when it
  // is there, else the entry equal to it but for case; `name.dir` becomes
  // the directory found and is kept for the run. False when a part is
  // missing.
  bool FindDirectory(ResolvedName& name);
  // The drive's own directory is missing (an unplugged medium).
  bool DriveRootMissing(const ResolvedName& name);
  // 71 when the drive's directory is missing, else `code`.
  [[noreturn]] void RaiseMissing(const ResolvedName& name, ErrorCode code);
  // The regular files in `name.dir` that match the wildcards of
  // `name.leaf`, in byte order. Dot files only for a pattern that starts
  // with a dot: the temporary files stay hidden.
  std::vector<std::string> Matches(const ResolvedName& name);
  // The directories found so far may have gone.
  void ForgetFoundDirectories() { found_dirs_.clear(); }

 private:
  FileSystem& fs_;
  DriveMap drives_;
  DirectoryListings& listings_;
  // Directory as written -> as found on the host.
  std::unordered_map<std::string, std::string> found_dirs_;
};

// A path from the command line as a host path, resolved once, so that the
// check, the writes and the prune all use the one folder the user meant.
// POSIX: relative to `current_directory`, and a '\\' is a character of a
// name, as every POSIX tool takes it ("x\\y" in /home/me ->
// "/home/me/x\\y"; "/srv/elm" stays; "" current folder leaves it as it is).
std::string PosixCommandLinePath(std::string_view path, std::string_view current_directory);
// Windows (`current_directory` as the system gives it, "C:\\Users\\me"):
// '\\' and '/' separate; a path on the current folder's drive lies there
// as the host's, with no VANTREL_DRIVE_<L> in between ("elm" ->
// "/Users/me/elm", "C:\\elm" -> "/elm", "C:elm" -> "/Users/me/elm"); one
// on another drive lies in that drive's folder of `drives`, whose current
// folder is its root ("D:\\elm" and "D:elm" -> "D:/elm", or "Z:/srv/d/elm"
// where D is mapped to Z:/srv/d). ".." never climbs above the root it
// starts from: "C:\\..\\x" -> "/x", "D:\\..\\..\\x" -> "Z:/srv/d/x".
std::string WindowsCommandLinePath(std::string_view path, std::string_view current_directory,
                                   const DriveMap& drives);
