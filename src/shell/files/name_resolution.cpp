/*
 * Turns names into host paths in two stages, first as text and then against the disk.
 * NameResolver's two resolving methods split a name into directory and leaf without a call to
 * `fs_`; FindDirectory then walks that directory and corrects its letter case, so it belongs
 * before Matches, which lists `name.dir` as it stands. Corrected directories are kept in
 * `found_dirs_`, where both resolving methods look them up for later names. The command-line
 * functions at the end work on text and the drive map alone.
 */
#include "shell/files/name_resolution.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `dir` must not be empty, as its last character is looked at. "/" and "elm" give "/elm", not
// "//elm".
void AppendPart(std::string& dir, std::string_view part) {
  if (dir.back() != '/') dir += '/';
  dir += part;
}

// Goes back only to the latest '*', which is enough because an earlier one could gain nothing by
// taking more. "*.elm" on "a.b.elm": the '.' after "a" fits, 'e' fails on 'b', so the '*' grows
// until it holds "a.b" and the rest fits.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldChar(pattern[p]) == FoldChar(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  // The second try is for names without a dot only: "*.*" takes "README" as "*" would.
  if (pattern.size() >= 2 && pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
    return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool IsHomeName(std::string_view name) {
  return !name.empty() && name.front() == '~' && (name.size() == 1 || IsSeparator(name[1]));
}

ResolvedName NameResolver::Resolve(std::string_view name, char current_drive) {
  // Host calls get the path through c_str(), which would end at the NUL and mean another file.
  if (name.find('\0') != std::string_view::npos) Raise(ErrorCode::kBadFileName);
  if (IsHomeName(name)) {
    // The home folder must start with '/', so that the call below takes the host path branch; a
    // home of "~" would call itself without end.
    if (drives_.Home().empty() || drives_.Home().front() != '/') {
      RaiseOnFile(ErrorCode::kPathNotFound, std::string(name));
    }
    // "~/elm" becomes "/home/me//elm" here; the empty part between the two separators is dropped
    // by the loop below.
    return Resolve(drives_.Home() + "/" + std::string(name.substr(1)), current_drive);
  }
  ResolvedName resolved;
  std::string_view rest = name;
  if (!rest.empty() && rest.front() == '/') {
    resolved.dir.push_back('/');
  } else {
    char letter = current_drive;
    if (rest.size() >= 2 && rest[1] == ':' && IsAsciiLetter(rest[0])) {
      letter = UpperAscii(rest[0]);
      rest.remove_prefix(2);
    }
    if (!drives_.HasDrive(letter)) Raise(ErrorCode::kDeviceUnavailable);
    // Counts from 'A', so `current_drive` must come in upper case; only a letter written in the
    // name is folded.
    resolved.drive = letter - 'A';
    resolved.dir = drives_.Root(letter);
  }
  const size_t base = resolved.dir.size();
  resolved.base_length = base;

  // Every drive's current directory is its root, so a leading separator
  // changes nothing. ".." at the root stays there: a name never reaches
  // outside its drive's folder. The last name part is held back until it
  // is known not to be the leaf.
  std::string_view pending;
  size_t start = 0;
  // With `<=`, a trailing separator yields one last empty part, which moves the held part into the
  // directory: "a/b/" gives dir "a/b" below the root and an empty leaf, while "a/b/../c" drops "b"
  // and gives dir "a", leaf "c".
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part == "..") {
      if (!pending.empty()) {
        pending = {};
      } else if (resolved.dir.size() > base) {
        // For base "/" and dir "/a" the last '/' is at 0, and the maximum with `base` keeps the
        // root's own '/'.
        resolved.dir.resize(std::max(resolved.dir.find_last_of('/'), base));
      }
      continue;
    }
    if (!pending.empty()) AppendPart(resolved.dir, pending);
    pending = (part.empty() || part == ".") ? std::string_view() : part;
  }
  resolved.leaf.assign(pending);
  if (!found_dirs_.empty()) {
    auto found = found_dirs_.find(resolved.dir);
    // The found directory starts with the same root, so `base_length` still holds.
    if (found != found_dirs_.end()) resolved.dir = found->second;
  }
  return resolved;
}

ResolvedName NameResolver::ResolveHostPath(std::string_view host_path) {
  if (host_path.find('\0') != std::string_view::npos) Raise(ErrorCode::kBadFileName);
  // The root: "/", or a drive's "X:/" where the host has drive letters.
  const bool drive_root = host_path.size() >= 3 && host_path[1] == ':' &&
                          IsAsciiLetter(host_path[0]) && host_path[2] == '/';
  const std::size_t root = host_path.starts_with('/') ? 1 : drive_root ? 3 : 0;
  if (root == 0) RaiseOnFile(ErrorCode::kPathNotFound, std::string(host_path));
  ResolvedName resolved;
  std::string_view rest = host_path;
  while (rest.size() > root && rest.back() == '/') rest.remove_suffix(1);
  const std::size_t slash = rest.find_last_of('/');
  // The root's own '/' stays with the directory: "/a.dat" lies in "/".
  resolved.dir.assign(rest.substr(0, slash < root ? root : slash));
  // Trailing slashes are gone by now, so "/srv/elm/" gives dir "/srv" and leaf "elm", where
  // Resolve would leave the leaf empty.
  resolved.leaf.assign(rest.substr(slash + 1));
  resolved.base_length = root;
  if (!found_dirs_.empty()) {
    auto found = found_dirs_.find(resolved.dir);
    if (found != found_dirs_.end()) resolved.dir = found->second;
  }
  return resolved;
}

bool NameResolver::DriveRootMissing(const ResolvedName& name) {
  // A host path has no drive to miss, not even one that starts with "D:/", since ResolveHostPath
  // leaves `drive` at -1.
  if (name.drive < 0) return false;
  FileInfo info;
  const std::string& root = drives_.Root(static_cast<char>('A' + name.drive));
  return fs_.Info(root.c_str(), &info) != 0 || info.kind != EntryKind::kDirectory;
}

void NameResolver::RaiseMissing(const ResolvedName& name, ErrorCode code) {
  if (DriveRootMissing(name)) {
    RaiseOnFile(ErrorCode::kDiskNotReady, drives_.Root(static_cast<char>('A' + name.drive)));
  }
  RaiseOnFile(code, name.dir);
}

// With "/srv/d" as root and "astro" on the disk, "/srv/d/ASTRO/Elm" fails as written at "ASTRO",
// goes on in "/srv/d/astro" and looks for "Elm" there. When a part is missing, `name` is left
// unchanged and nothing is kept.
bool NameResolver::FindDirectory(ResolvedName& name) {
  std::string current = name.dir.substr(0, name.base_length);
  FileInfo info;
  if (fs_.Info(current.c_str(), &info) != 0 || info.kind != EntryKind::kDirectory) return false;
  std::string_view rest = std::string_view(name.dir).substr(name.base_length);
  std::string actual;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::string candidate = JoinedPath(current, part);
    // The exact spelling goes first: it needs no listing, and it wins where "Elm" and "elm" both
    // exist.
    if (fs_.Info(candidate.c_str(), &info) == 0 && info.kind == EntryKind::kDirectory) {
      current.swap(candidate);
      continue;
    }
    // An entry spelled just like `part` has failed the look above already.
    if (listings_.FindEntry(current, part, actual) && actual != part) {
      candidate = JoinedPath(current, actual);
      if (fs_.Info(candidate.c_str(), &info) == 0 && info.kind == EntryKind::kDirectory) {
        current.swap(candidate);
        continue;
      }
    }
    return false;
  }
  if (current != name.dir) {
    // Stored under the directory as written, so this must come before `name.dir` is overwritten.
    found_dirs_[name.dir] = current;
    name.dir = current;
  }
  return true;
}

std::vector<std::string> NameResolver::Matches(const ResolvedName& name) {
  std::vector<std::string> names;
  const bool hidden_too = !name.leaf.empty() && name.leaf.front() == '.';
  fs_.ListDirectory(name.dir.c_str(), [&](std::string_view entry, EntryKind kind) {
    if (!hidden_too && entry.front() == '.') return;
    if (!MatchesWildcard(name.leaf, entry)) return;
    // The extra look at the file is made only for entries whose name already matched.
    if (kind == EntryKind::kUnknown) {
      FileInfo info;
      if (fs_.Info(JoinedPath(name.dir, entry).c_str(), &info) == 0) kind = info.kind;
    }
    if (kind == EntryKind::kRegular) names.emplace_back(entry);
  });
  // Makes the result independent of the listing's order; "10.elm" comes before "9.elm".
  std::sort(names.begin(), names.end());
  return names;
}

std::string PosixCommandLinePath(std::string_view path, std::string_view current_directory) {
  if (path.empty() || path.front() == '/' || current_directory.empty()) return std::string(path);
  // ".." parts stay in the path for the host to follow.
  return JoinedPath(current_directory, path);
}

namespace {

bool IsEitherSeparator(char c) { return c == '/' || c == '\\'; }

bool StartsWithDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0]);
}

// `root` followed by the parts of each text in turn, "." dropped and ".."
// taking back the part before it but never the root.
std::string UnderRoot(std::string root, std::initializer_list<std::string_view> texts) {
  // One list for all the texts lets ".." in a later one take back a part of an earlier one:
  // "\Users\me" and "..\elm" under "/" give "/Users/elm".
  std::vector<std::string_view> parts;
  for (std::string_view text : texts) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = start;
      while (end < text.size() && !IsEitherSeparator(text[end])) ++end;
      const std::string_view part = text.substr(start, end - start);
      start = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
  }
  std::string path = std::move(root);
  for (std::string_view part : parts) path = JoinedPath(path, part);
  return path;
}

}  // namespace

// The length of "\\\\server\\share" at the start of `text`, 0 for none.
std::size_t UncRootLength(std::string_view text) {
  // "\\srv\share\elm" gives 11, the end of "share"; "\\srv" alone gives its whole length, 5.
  if (text.size() < 3 || !IsEitherSeparator(text[0]) || !IsEitherSeparator(text[1])) return 0;
  std::size_t end = 2;
  for (int part = 0; part < 2 && end < text.size(); ++part) {
    if (part == 1) ++end;  // the separator between server and share
    while (end < text.size() && !IsEitherSeparator(text[end])) ++end;
  }
  return end;
}

// "//server/share", with '/'.
std::string UncRoot(std::string_view text) {
  std::string root(text.substr(0, UncRootLength(text)));
  std::replace(root.begin(), root.end(), '\\', '/');
  return root;
}

std::string WindowsCommandLinePath(std::string_view path, std::string_view current_directory,
                                   const DriveMap& drives) {
  if (path.empty()) return "";
  if (UncRootLength(path) > 0) return UnderRoot(UncRoot(path), {path.substr(UncRootLength(path))});
  const bool has_cwd_drive = StartsWithDrive(current_directory);
  // When the current folder is on a share or empty, a path with a drive letter counts as being on
  // another drive.
  const bool on_current_drive =
      !StartsWithDrive(path) ||
      (has_cwd_drive && UpperAscii(path[0]) == UpperAscii(current_directory[0]));
  const std::string_view rest = StartsWithDrive(path) ? path.substr(2) : path;
  const bool rooted = !rest.empty() && IsEitherSeparator(rest.front());
  if (on_current_drive) {
    // The current folder's root: "/" of its drive, or a share's.
    const std::size_t unc = UncRootLength(current_directory);
    const std::string root = unc > 0 ? UncRoot(current_directory) : "/";
    if (rooted) return UnderRoot(root, {rest});
    if (current_directory.empty()) {
      std::string as_given(path);
      std::replace(as_given.begin(), as_given.end(), '\\', '/');
      return as_given;
    }
    // What lies below the root: the share's name or the "C:" is cut off, as `root` stands for it
    // already.
    const std::string_view folder = current_directory.substr(unc > 0 ? unc : has_cwd_drive ? 2 : 0);
    return UnderRoot(root, {folder, rest});
  }
  // Another drive's folder, through its letter, as the interactive program
  // takes it: its current folder is its root, with or without a separator.
  const char letter = UpperAscii(path[0]);
  const std::string root =
      drives.HasDrive(letter) ? drives.Root(letter) : std::string(1, letter) + ":/";
  // "Z:" alone would mean that drive's current folder, and ResolveHostPath accepts a drive only
  // with its '/'.
  return UnderRoot(root.ends_with(':') ? root + "/" : root, {rest});
}
