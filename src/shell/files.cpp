#include "shell/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>

#include "shell/errno_map.h"
#include "textconv/error_code.h"

namespace {

// Big enough that a settings file is one read, small enough to keep per slot.
constexpr size_t kReadBlock = 16 * 1024;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Names compare without regard to ASCII case; other bytes (UTF-8 included)
// must match exactly.
char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void FoldInto(std::string_view s, std::string& out) {
  out.assign(s);
  for (char& c : out) c = FoldChar(c);
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

void Join(std::string& out, std::string_view dir, std::string_view leaf) {
  out.assign(dir);
  if (out.empty() || out.back() != '/') out += '/';
  out += leaf;
}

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

// Writes all of `data`; 0 or the errno of the failure. A write that takes
// nothing counts as a full disk.
int WriteAll(FileSystem& fs, int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = fs.Write(fd, data.data(), data.size());
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) return ENOSPC;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int PwriteAll(FileSystem& fs, int fd, std::string_view data, size_t* written) {
  *written = 0;
  while (*written < data.size()) {
    ssize_t n =
        fs.Pwrite(fd, data.data() + *written, data.size() - *written, static_cast<off_t>(*written));
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) return ENOSPC;
    *written += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (GlobMatch(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
    return GlobMatch(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

// ---- NameSet ----

namespace {
constexpr std::uint32_t kErased = UINT32_MAX;
}  // namespace

// Linear probing over a power-of-two table; the slot where `name` is, or
// the free slot where it would go.
size_t NameSet::FindSlot(std::string_view name, size_t hash) const {
  size_t mask = table_.size() - 1;
  size_t first_erased = SIZE_MAX;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    std::uint32_t entry = table_[i];
    if (entry == 0) return first_erased != SIZE_MAX ? first_erased : i;
    if (entry == kErased) {
      if (first_erased == SIZE_MAX) first_erased = i;
      continue;
    }
    const char* stored = arena_.data() + (entry - 1);
    if (std::string_view(stored) == name) return i;
  }
}

void NameSet::Grow() {
  std::vector<std::uint32_t> old = std::move(table_);
  // At most half full after growing, so probes stay short.
  size_t size = 64;
  while (size < 2 * (count_ + 1)) size *= 2;
  table_.assign(size, 0);
  size_t mask = table_.size() - 1;
  for (std::uint32_t entry : old) {
    if (entry == 0 || entry == kErased) continue;
    std::string_view name(arena_.data() + (entry - 1));
    size_t i = std::hash<std::string_view>()(name) & mask;
    while (table_[i] != 0) i = (i + 1) & mask;
    table_[i] = entry;
  }
  used_ = count_;
}

bool NameSet::Insert(std::string_view name) {
  if (table_.empty() || (used_ + 1) * 4 > table_.size() * 3) Grow();
  size_t hash = std::hash<std::string_view>()(name);
  size_t slot = FindSlot(name, hash);
  std::uint32_t entry = table_[slot];
  if (entry != 0 && entry != kErased) return false;
  // Offsets are 32-bit: 4 GB of names is far beyond any directory.
  assert(arena_.size() + name.size() + 1 < kErased);
  if (entry == 0) ++used_;
  table_[slot] = static_cast<std::uint32_t>(arena_.size() + 1);
  arena_.append(name);
  arena_.push_back('\0');
  ++count_;
  return true;
}

bool NameSet::Contains(std::string_view name) const {
  if (table_.empty()) return false;
  std::uint32_t entry = table_[FindSlot(name, std::hash<std::string_view>()(name))];
  return entry != 0 && entry != kErased;
}

void NameSet::Erase(std::string_view name) {
  if (table_.empty()) return;
  size_t slot = FindSlot(name, std::hash<std::string_view>()(name));
  std::uint32_t entry = table_[slot];
  if (entry == 0 || entry == kErased) return;
  table_[slot] = kErased;  // its bytes stay in the arena
  --count_;
}

// ---- DirectoryNames ----

void DirectoryNames::Add(std::string_view actual) {
  FoldInto(actual, scratch_);
  bool plain = scratch_ == actual;
  auto variants = variants_.find(scratch_);
  if (variants == variants_.end()) {
    bool was_there = !folded_.Insert(scratch_);
    if (plain) return;
    std::vector<std::string> names;
    if (was_there) names.emplace_back(scratch_);  // the all-lower-case entry
    names.emplace_back(actual);
    std::sort(names.begin(), names.end());
    variants_.emplace(scratch_, std::move(names));
    return;
  }
  std::vector<std::string>& names = variants->second;
  auto at = std::lower_bound(names.begin(), names.end(), actual);
  if (at == names.end() || *at != actual) names.emplace(at, actual);
}

void DirectoryNames::Remove(std::string_view actual) {
  FoldInto(actual, scratch_);
  auto variants = variants_.find(scratch_);
  if (variants == variants_.end()) {
    if (scratch_ == actual) folded_.Erase(scratch_);
    return;
  }
  std::vector<std::string>& names = variants->second;
  auto at = std::find(names.begin(), names.end(), actual);
  if (at != names.end()) names.erase(at);
  if (names.empty()) {
    variants_.erase(variants);
    folded_.Erase(scratch_);
  }
}

bool DirectoryNames::Find(std::string_view name, std::string& actual) const {
  FoldInto(name, scratch_);
  if (!folded_.Contains(scratch_)) return false;
  auto variants = variants_.find(scratch_);
  if (variants == variants_.end()) {
    actual = scratch_;
    return true;
  }
  for (const std::string& candidate : variants->second) {
    if (candidate == name) {
      actual = candidate;
      return true;
    }
  }
  actual = variants->second.front();
  return true;
}

// ---- Files: names ----

Files::Files(FileSystem& fs, DriveMap drives) : fs_(fs), drives_(std::move(drives)) {}

// Discard is used rather than CloseSlot because a commit can raise, which a destructor must not
// do. Slot 0 is walked too, but no operation opens it, so Discard returns at once for it.
Files::~Files() {
  for (Slot& slot : slots_) Discard(slot);
}

void Files::Resolve(std::string_view name, Target& target) {
  if (name.find('\0') != std::string_view::npos) Raise(ErrorCode::kBadFileName);
  std::string_view rest = name;
  if (!rest.empty() && rest.front() == '/') {
    target.drive = -1;
    target.dir = "/";
  } else {
    char letter = current_;
    if (rest.size() >= 2 && rest[1] == ':' && IsAsciiLetter(rest[0])) {
      letter = UpperAscii(rest[0]);
      rest.remove_prefix(2);
    }
    if (!drives_.HasDrive(letter)) Raise(ErrorCode::kDeviceUnavailable);
    target.drive = letter - 'A';
    target.dir = drives_.Root(letter);
  }
  target.base_length = target.dir.size();

  // Every drive's current directory is its root, so a leading separator
  // changes nothing; ".." stops at the root as it always did.
  parts_.clear();
  bool ends_in_name = false;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(start, end - start);
    if (part.empty() || part == ".") {
      ends_in_name = false;
    } else if (part == "..") {
      if (!parts_.empty()) parts_.pop_back();
      ends_in_name = false;
    } else {
      parts_.push_back(part);
      ends_in_name = true;
    }
    start = end + 1;
  }
  target.leaf.clear();
  if (ends_in_name) {
    target.leaf.assign(parts_.back());
    parts_.pop_back();
  }
  for (std::string_view part : parts_) {
    if (target.dir.back() != '/') target.dir += '/';
    target.dir += part;
  }
}

bool Files::DriveRootMissing(const Target& target) {
  if (target.drive < 0) return false;
  FileInfo info;
  const std::string& root = drives_.Root(static_cast<char>('A' + target.drive));
  return fs_.Stat(root.c_str(), &info) != 0 || info.kind != EntryKind::kDirectory;
}

void Files::RaiseMissing(const Target& target, ErrorCode code) {
  if (DriveRootMissing(target)) Raise(ErrorCode::kDiskNotReady);
  Raise(code);
}

void Files::UseResolvedDirectory(Target& target) {
  if (resolved_dirs_.empty()) return;
  auto found = resolved_dirs_.find(target.dir);
  if (found != resolved_dirs_.end()) target.dir = found->second;
}

// Walks the directory part from the root: each part as written when it is
// there, else the entry equal to it but for case. False when a part is
// missing.
bool Files::FindDirectory(Target& target) {
  std::string current = target.dir.substr(0, target.base_length);
  FileInfo info;
  if (fs_.Stat(current.c_str(), &info) != 0 || info.kind != EntryKind::kDirectory) {
    return false;
  }
  std::string_view rest = std::string_view(target.dir).substr(target.base_length);
  std::string candidate;
  std::string actual;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    Join(candidate, current, part);
    if (fs_.Stat(candidate.c_str(), &info) == 0 && info.kind == EntryKind::kDirectory) {
      current.swap(candidate);
      continue;
    }
    if (FindEntry(current, part, actual) && actual != part) {
      Join(candidate, current, actual);
      if (fs_.Stat(candidate.c_str(), &info) == 0 && info.kind == EntryKind::kDirectory) {
        current.swap(candidate);
        continue;
      }
    }
    return false;
  }
  if (current != target.dir) {
    resolved_dirs_[target.dir] = current;
    target.dir = current;
  }
  return true;
}

void Files::ForgetCreated(const std::string& dir, std::string_view leaf) {
  auto found = create_listings_.find(dir);
  if (found != create_listings_.end()) found->second.variants.Remove(leaf);
}

DirectoryNames* Files::CachedListing(const std::string& dir) {
  auto found = listings_.find(dir);
  return found == listings_.end() ? nullptr : &found->second;
}

// One listing per directory for the whole run: a block run creates up to
// 1.5 million files in one folder, so listing per file is out of question.
DirectoryNames* Files::ListingFor(const std::string& dir) {
  if (DirectoryNames* cached = CachedListing(dir)) return cached;
  DirectoryNames names;
  int result = fs_.ListDirectory(dir.c_str(),
                                 [&names](std::string_view name, EntryKind) { names.Add(name); });
  if (result < 0) return nullptr;
  return &listings_.emplace(dir, std::move(names)).first->second;
}

bool Files::FindEntry(const std::string& dir, std::string_view leaf, std::string& actual) {
  if (DirectoryNames* kept = CachedListing(dir)) {
    if (kept->Find(leaf, actual)) return true;
    // A miss in a kept listing may be a file made since by someone else (a
    // user who copies ASTORB.DAT in and answers again): look once more.
    listings_.erase(dir);
  }
  DirectoryNames* names = ListingFor(dir);
  return names != nullptr && names->Find(leaf, actual);
}

std::vector<std::string> Files::Matches(const Target& target) {
  std::vector<std::string> names;
  bool hidden_too = !target.leaf.empty() && target.leaf.front() == '.';
  std::string path;
  fs_.ListDirectory(target.dir.c_str(), [&](std::string_view name, EntryKind kind) {
    // Our own temporary files and other dot files are hidden from wildcards.
    if (!hidden_too && name.front() == '.') return;
    if (!MatchesWildcard(target.leaf, name)) return;
    if (kind == EntryKind::kUnknown) {
      FileInfo info;
      Join(path, target.dir, name);
      if (fs_.Stat(path.c_str(), &info) == 0) kind = info.kind;
    }
    if (kind == EntryKind::kRegular) names.emplace_back(name);
  });
  std::sort(names.begin(), names.end());
  return names;
}

ErrorCode Files::CreateFailure(int err, const std::string& dir) {
  // ENOSPC on a file system that still has blocks and inodes can only be a
  // directory that takes no more entries.
  if (err == ENOSPC) {
    SpaceInfo space;
    if (fs_.FreeSpace(dir.c_str(), &space) == 0 && space.free_blocks > 0 && space.free_inodes > 0) {
      return ErrorCodeForErrno(err, ErrnoContext::kDirectoryFull);
    }
  }
  return ErrorCodeForErrno(err, ErrnoContext::kDirectory);
}

// ---- Files: operations on names ----

std::string Files::LookUpFile(std::string_view name) {
  Target& target = target_;
  Resolve(name, target);
  if (target.leaf.empty() || HasWildcard(target.leaf)) {
    if (!FindDirectory(target)) {
      if (DriveRootMissing(target)) Raise(ErrorCode::kDiskNotReady);
      return "";
    }
    if (target.leaf.empty()) return "";
    std::vector<std::string> names = Matches(target);
    return names.empty() ? std::string() : names.front();
  }
  UseResolvedDirectory(target);
  Join(path_, target.dir, target.leaf);
  FileInfo info;
  int result = fs_.Stat(path_.c_str(), &info);
  if (result == 0 && info.kind == EntryKind::kRegular) return target.leaf;
  if (result == -ENAMETOOLONG) Raise(ErrorCode::kBadFileName);
  if (!FindDirectory(target)) {
    if (DriveRootMissing(target)) Raise(ErrorCode::kDiskNotReady);
    return "";
  }
  if (!FindEntry(target.dir, target.leaf, actual_)) return "";
  Join(path_, target.dir, actual_);
  if (fs_.Stat(path_.c_str(), &info) == 0 && info.kind == EntryKind::kRegular) return actual_;
  return "";
}

void Files::SelectDrive(std::string_view text) {
  if (text.empty() || text.front() == '/') return;
  if (!IsAsciiLetter(text.front())) Raise(ErrorCode::kIllegalFunctionCall);
  char letter = UpperAscii(text.front());
  if (!drives_.HasDrive(letter)) Raise(ErrorCode::kDeviceUnavailable);
  current_ = letter;
}

void Files::DeleteFile(std::string_view name) {
  Target& target = target_;
  Resolve(name, target);
  if (target.leaf.empty()) {
    if (!FindDirectory(target)) RaiseMissing(target, ErrorCode::kPathNotFound);
    Raise(ErrorCode::kPathFileAccessError);
  }
  if (HasWildcard(target.leaf)) {
    if (!FindDirectory(target)) RaiseMissing(target, ErrorCode::kPathNotFound);
    std::vector<std::string> names = Matches(target);
    if (names.empty()) Raise(ErrorCode::kFileNotFound);
    DirectoryNames* listing = CachedListing(target.dir);
    for (const std::string& each : names) {
      Join(path_, target.dir, each);
      int result = fs_.Unlink(path_.c_str());
      if (result < 0 && result != -ENOENT) Raise(ErrorCodeForErrno(-result));
      if (listing != nullptr) listing->Remove(each);
      ForgetCreated(target.dir, each);
    }
    return;
  }
  UseResolvedDirectory(target);
  Join(path_, target.dir, target.leaf);
  actual_ = target.leaf;
  int result = fs_.Unlink(path_.c_str());
  if (result == -ENOENT || result == -ENOTDIR) {
    if (!FindDirectory(target)) RaiseMissing(target, ErrorCode::kPathNotFound);
    if (!FindEntry(target.dir, target.leaf, actual_)) Raise(ErrorCode::kFileNotFound);
    Join(path_, target.dir, actual_);
    result = fs_.Unlink(path_.c_str());
  }
  if (result < 0) Raise(ErrorCodeForErrno(-result));
  if (DirectoryNames* listing = CachedListing(target.dir)) listing->Remove(actual_);
  ForgetCreated(target.dir, actual_);
}

std::string Files::HostPath(std::string_view name) {
  Target& target = target_;
  Resolve(name, target);
  if (DriveRootMissing(target)) Raise(ErrorCode::kDiskNotReady);
  UseResolvedDirectory(target);
  if (target.leaf.empty()) {
    FindDirectory(target);
    return target.dir;
  }
  Join(path_, target.dir, target.leaf);
  FileInfo info;
  int result = fs_.Stat(path_.c_str(), &info);
  if (result == -ENAMETOOLONG) Raise(ErrorCode::kBadFileName);
  if (result == 0) return path_;
  if (FindDirectory(target) && FindEntry(target.dir, target.leaf, actual_)) {
    Join(path_, target.dir, actual_);
  } else {
    Join(path_, target.dir, target.leaf);
  }
  return path_;
}

// ---- Files: slots ----

Files::Slot& Files::SlotAt(int slot) {
  // The array has one element more than there are slots, so numbers index it directly and element
  // 0 stays unused.
  if (slot < 1 || slot > kSlotCount) Raise(ErrorCode::kBadFileNameOrNumber);
  return slots_[slot];
}

// A name that must end in a file: a name that ends in a separator (no leaf)
// is a directory used as a file name, or a path that does not exist.
Files::Target& Files::ResolveFileName(std::string_view name) {
  Target& target = target_;
  Resolve(name, target);
  if (target.leaf.empty()) {
    if (!FindDirectory(target)) RaiseMissing(target, ErrorCode::kPathNotFound);
    Raise(ErrorCode::kPathFileAccessError);
  }
  UseResolvedDirectory(target);
  return target;
}

void Files::OpenForReading(std::string_view name, int slot_number) {
  Slot& slot = SlotAt(slot_number);
  if (slot.mode != Mode::kClosed) CloseSlot(slot_number);
  Target& target = ResolveFileName(name);
  Join(path_, target.dir, target.leaf);
  int fd = fs_.Open(path_.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd == -ENOENT || fd == -ENOTDIR) {
    if (!FindDirectory(target)) RaiseMissing(target, ErrorCode::kPathNotFound);
    if (!FindEntry(target.dir, target.leaf, actual_)) Raise(ErrorCode::kFileNotFound);
    Join(path_, target.dir, actual_);
    fd = fs_.Open(path_.c_str(), O_RDONLY | O_CLOEXEC, 0);
  }
  if (fd < 0) Raise(ErrorCodeForErrno(-fd, ErrnoContext::kFile));
  FileInfo info;
  int result = fs_.Fstat(fd, &info);
  if (result < 0 || info.kind == EntryKind::kDirectory) {
    fs_.Close(fd);
    Raise(result < 0 ? ErrorCodeForErrno(-result) : ErrorCode::kPathFileAccessError);
  }
  slot.mode = Mode::kReading;
  slot.fd = fd;
  if (slot.in.size() < kReadBlock) slot.in.resize(kReadBlock);
  slot.in_pos = 0;
  slot.in_end = 0;
  slot.in_eof = false;
}

int Files::Peek(Slot& slot) {
  if (slot.in_pos < slot.in_end) return static_cast<unsigned char>(slot.in[slot.in_pos]);
  if (slot.in_eof) return -1;
  ssize_t n = fs_.Read(slot.fd, slot.in.data(), slot.in.size());
  if (n < 0) Raise(ErrorCodeForErrno(static_cast<int>(-n)));
  slot.in_pos = 0;
  slot.in_end = static_cast<size_t>(n);
  if (n == 0) {
    slot.in_eof = true;
    return -1;
  }
  return static_cast<unsigned char>(slot.in[0]);
}

std::string Files::ReadValue(int slot_number) {
  if (slot_number < 1 || slot_number > kSlotCount) Raise(ErrorCode::kBadFileNameOrNumber);
  Slot& slot = slots_[slot_number];
  if (slot.mode != Mode::kReading) Raise(ErrorCode::kBadFileNameOrNumber);

  int c = Peek(slot);
  // CR ends a line as LF does, so both are skipped before a value.
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
    ++slot.in_pos;
    c = Peek(slot);
  }
  // A file with nothing but blanks and line ends left ends here too. After "a," the value "a" is
  // returned, and the next call raises instead of giving an empty value.
  if (c < 0) Raise(ErrorCode::kInputPastEndOfFile);

  std::string value;
  if (c == '"') {
    ++slot.in_pos;
    // A quote that is not closed runs to the end of the file, and what was gathered is returned
    // without an error.
    while ((c = Peek(slot)) >= 0 && c != '"') {
      value.push_back(static_cast<char>(c));
      ++slot.in_pos;
    }
    if (c == '"') ++slot.in_pos;
    while ((c = Peek(slot)) == ' ') ++slot.in_pos;
  } else {
    // A comma at once gives an empty value: ",x" reads as "" and then "x".
    while (c >= 0 && c != ',' && c != '\r' && c != '\n') {
      value.push_back(static_cast<char>(c));
      ++slot.in_pos;
      c = Peek(slot);
    }
    while (!value.empty() && value.back() == ' ') value.pop_back();
  }
  // One comma or one line end (CR, LF or CR LF) closes the value.
  if (c == ',' || c == '\n') {
    ++slot.in_pos;
  } else if (c == '\r') {
    ++slot.in_pos;
    // Peek refills when needed, so a CR LF pair split between two blocks is still taken as one
    // line end.
    if (Peek(slot) == '\n') ++slot.in_pos;
  }
  return value;
}

// Opens a file that is there without emptying it: it keeps its content
// until the new one is complete. -errno on failure; EISDIR for anything
// that is not a regular file.
int Files::OpenExisting(const std::string& path, Slot& slot) {
  // O_NONBLOCK so that a FIFO in the file's place cannot hang the program.
  int fd = fs_.Open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK, 0);
  if (fd < 0) return fd;
  FileInfo info;
  int result = fs_.Fstat(fd, &info);
  if (result == 0 && info.kind != EntryKind::kRegular) result = -EISDIR;
  if (result < 0) {
    fs_.Close(fd);
    return result;
  }
  slot.old_size = info.size;
  slot.old_mode = info.mode;
  return fd;
}

void Files::CreateForWriting(std::string_view name, int slot_number) {
  Slot& slot = SlotAt(slot_number);
  if (slot.mode != Mode::kClosed) CloseSlot(slot_number);
  Target& target = ResolveFileName(name);

  // The name as written first (one open and one fstat over a file that is
  // there); after a new file in this directory, creating comes first (one
  // open). Other cases of the name are looked for only when it is missing,
  // in a listing that keeps just the names that are not all lower case.
  Join(path_, target.dir, target.leaf);
  CreateDirectory* kept = &create_listings_[target.dir];
  int fd = -1;
  bool existed = false;
  bool decided = false;
  std::string folded;
  FoldInto(target.leaf, folded);
  // Only a name in lower case: another case of it is then always one of
  // the kept names.
  if (kept->last_was_new && kept->listed && folded == target.leaf) {
    fd = fs_.Open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::string variant;
      if (kept->variants.Find(target.leaf, variant) && variant != target.leaf) {
        // Another case of it is there: that file is the one meant.
        fs_.Close(fd);
        fs_.Unlink(path_.c_str());
        fd = -1;
      } else {
        actual_ = target.leaf;
        decided = true;
      }
    } else if (fd == -EEXIST) {
      fd = -1;  // there after all: open it below
    } else if (fd == -ENOENT || fd == -ENOTDIR) {
      create_listings_.erase(target.dir);
      listings_.erase(target.dir);
      resolved_dirs_.clear();
      RaiseMissing(target, ErrorCode::kPathNotFound);
    } else {
      Raise(CreateFailure(-fd, target.dir));
    }
  }
  if (!decided) {
    fd = OpenExisting(path_, slot);
    if (fd >= 0) {
      existed = true;
      actual_ = target.leaf;
    } else if (fd == -ENOENT || fd == -ENOTDIR) {
      if (!kept->listed) {
        if (!FindDirectory(target)) RaiseMissing(target, ErrorCode::kPathNotFound);
        kept = &create_listings_[target.dir];
        EnsureListed(*kept, target.dir);
      }
      if (OpenVariant(*kept, target, slot, fd)) {
        existed = true;
      } else {
        actual_ = target.leaf;
        Join(path_, target.dir, target.leaf);
        fd = fs_.Open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd == -EEXIST) {
          fd = OpenExisting(path_, slot);
          if (fd < 0) Raise(ErrorCodeForErrno(-fd, ErrnoContext::kDirectory));
          existed = true;
        } else if (fd == -ENOENT || fd == -ENOTDIR) {
          create_listings_.erase(target.dir);
          listings_.erase(target.dir);
          resolved_dirs_.clear();
          RaiseMissing(target, ErrorCode::kPathNotFound);
        } else if (fd < 0) {
          Raise(CreateFailure(-fd, target.dir));
        }
      }
    } else {
      Raise(ErrorCodeForErrno(-fd, ErrnoContext::kDirectory));
    }
  }
  kept->last_was_new = !existed;
  if (!existed) {
    FoldInto(actual_, folded);
    if (folded != actual_) kept->variants.Add(actual_);
    if (DirectoryNames* names = CachedListing(target.dir)) names->Add(actual_);
  }
  slot.mode = Mode::kWriting;
  slot.fd = fd;
  slot.out.clear();
  slot.path = path_;
  slot.dir = target.dir;
  slot.leaf = actual_;
  slot.existed = existed;
}

// The directory's names that are not all lower case; a directory that
// cannot be listed (mode -wx) keeps none, so names are taken as written.
void Files::EnsureListed(CreateDirectory& kept, const std::string& dir) {
  if (kept.listed) return;
  std::string folded;
  fs_.ListDirectory(dir.c_str(), [&](std::string_view name, EntryKind) {
    FoldInto(name, folded);
    if (folded != name) kept.variants.Add(name);
  });
  kept.listed = true;
}

// After the name as written is missing: the first (byte order) of the
// names equal to it but for case. Every name with a capital letter sorts
// before its all-lower-case form, so the kept ones come first.
bool Files::OpenVariant(CreateDirectory& kept, const Target& target, Slot& slot, int& fd) {
  std::string candidate;
  if (kept.variants.Find(target.leaf, candidate) && candidate != target.leaf) {
    Join(path_, target.dir, candidate);
    fd = OpenExisting(path_, slot);
    if (fd >= 0) {
      actual_ = candidate;
      return true;
    }
    if (fd != -ENOENT) Raise(ErrorCodeForErrno(-fd, ErrnoContext::kDirectory));
    kept.variants.Remove(candidate);  // deleted behind our back
  }
  FoldInto(target.leaf, candidate);
  if (candidate == target.leaf) return false;
  Join(path_, target.dir, candidate);
  fd = OpenExisting(path_, slot);
  if (fd >= 0) {
    actual_ = candidate;
    return true;
  }
  if (fd != -ENOENT) Raise(ErrorCodeForErrno(-fd, ErrnoContext::kDirectory));
  return false;
}

void Files::WriteLine(int slot_number, std::string_view text) {
  if (slot_number < 1 || slot_number > kSlotCount) Raise(ErrorCode::kBadFileNameOrNumber);
  Slot& slot = slots_[slot_number];
  if (slot.mode != Mode::kWriting) Raise(ErrorCode::kBadFileNameOrNumber);
  slot.out.append(text);
  slot.out.append("\r\n");
}

void Files::CloseSlot(int slot_number) {
  if (slot_number < 1 || slot_number > kSlotCount) return;
  Slot& slot = slots_[slot_number];
  if (slot.mode == Mode::kReading) {
    fs_.Close(slot.fd);
    slot.mode = Mode::kClosed;
    slot.fd = -1;
  } else if (slot.mode == Mode::kWriting) {
    Commit(slot);
  }
}

void Files::CloseAll() {
  std::optional<ErrorCode> first_failure;
  for (int i = 1; i <= kSlotCount; ++i) {
    try {
      CloseSlot(i);
    } catch (const RaisedError& failure) {
      if (!first_failure) first_failure = failure.code;
    }
  }
  if (first_failure) Raise(*first_failure);
}

// The file gets its whole new content or keeps what it had:
// - a new file was created empty at open: written, and removed on failure;
// - same size as before: one pwrite at offset 0 over blocks the file already
//   owns, so it needs no new space and cannot end half old, half new;
// - new content empty: one ftruncate;
// - otherwise: a temporary file in the same directory, renamed over it.
void Files::Commit(Slot& slot) {
  int fd = slot.fd;
  slot.mode = Mode::kClosed;
  slot.fd = -1;
  if (!slot.existed) {
    int err = WriteAll(fs_, fd, slot.out);
    int closed = fs_.Close(fd);
    if (err == 0 && closed < 0) err = -closed;
    if (err != 0) {
      fs_.Unlink(slot.path.c_str());
      if (DirectoryNames* names = CachedListing(slot.dir)) names->Remove(slot.leaf);
      ForgetCreated(slot.dir, slot.leaf);
      Raise(ErrorCodeForErrno(err));
    }
    return;
  }
  if (slot.out.size() == static_cast<size_t>(slot.old_size) && !slot.out.empty()) {
    size_t written = 0;
    int err = PwriteAll(fs_, fd, slot.out, &written);
    int closed = fs_.Close(fd);
    if (err != 0 && written > 0) {
      Replace(slot);  // part of it is new: finish the new content another way
      return;
    }
    if (err == 0 && closed < 0) err = -closed;
    if (err != 0) Raise(ErrorCodeForErrno(err));
    return;
  }
  if (slot.out.empty()) {
    int err = fs_.Ftruncate(fd, 0);
    int closed = fs_.Close(fd);
    if (err == 0 && closed < 0) err = closed;
    if (err < 0) Raise(ErrorCodeForErrno(-err));
    return;
  }
  fs_.Close(fd);  // nothing was written through it
  Replace(slot);
}

void Files::Replace(Slot& slot) {
  std::string temp;
  int fd;
  const std::string pid = std::to_string(::getpid());
  for (;;) {
    // A dot name, so that wildcards never see it.
    Join(temp, slot.dir, ".vantrel-" + pid + "-" + std::to_string(++temp_counter_) + ".tmp");
    fd = fs_.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd != -EEXIST) break;
  }
  if (fd < 0) Raise(CreateFailure(-fd, slot.dir));
  fs_.Fchmod(fd, slot.old_mode);  // best effort: the content matters more
  int err = WriteAll(fs_, fd, slot.out);
  int closed = fs_.Close(fd);
  if (err == 0 && closed < 0) err = -closed;
  if (err == 0) {
    int renamed = fs_.Rename(temp.c_str(), slot.path.c_str());
    if (renamed < 0) err = -renamed;
  }
  if (err != 0) {
    fs_.Unlink(temp.c_str());
    Raise(ErrorCodeForErrno(err, ErrnoContext::kDirectory));
  }
}

void Files::Discard(Slot& slot) {
  if (slot.mode == Mode::kClosed) return;
  fs_.Close(slot.fd);
  if (slot.mode == Mode::kWriting && !slot.existed) {
    fs_.Unlink(slot.path.c_str());
    if (DirectoryNames* names = CachedListing(slot.dir)) names->Remove(slot.leaf);
    ForgetCreated(slot.dir, slot.leaf);
  }
  slot.mode = Mode::kClosed;
  slot.fd = -1;
}
