// The operations on names and reading through the slots; writing is in
// files_writing.cpp.
#include "shell/files/files.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "shell/files/errno_map.h"

namespace {

// Big enough that a settings file is one read, small enough to keep per slot.
constexpr size_t kReadBlock = 16 * 1024;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// ---- Files: names ----

Files::Files(FileSystem& fs, DriveMap drives)
    : fs_(fs), listings_(fs), names_(fs, std::move(drives), listings_) {}

// Slots still open when the object goes are passed to Discard, not CloseSlot.
Files::~Files() {
  for (Slot& slot : slots_) Discard(slot);
}

// Returns quietly when the drive's root is there, so a caller goes on to its own answer for a
// missing name. The error names the root of the drive the name resolved to: drive 2 gives the
// letter C.
void Files::RaiseIfDriveMissing(const ResolvedName& name) {
  if (names_.DriveRootMissing(name)) {
    RaiseOnFile(ErrorCode::kDiskNotReady, Drives().Root(static_cast<char>('A' + name.drive)));
  }
}

// Both stores go together: a directory remembered as found could otherwise outlive the listing it
// was found by.
void Files::ForgetDirectory(const std::string& dir) {
  listings_.Forget(dir);
  names_.ForgetFoundDirectories();
}

// Gives the leaf as the disk spells it, or an empty string when no regular file answers to the
// name. The spelling given is tried first with a single Info; the directory is searched only when
// that fails.
std::string Files::LookUpFile(std::string_view name) {
  ResolvedName resolved = names_.Resolve(name, current_);
  if (resolved.leaf.empty() || HasWildcard(resolved.leaf)) {
    if (!names_.FindDirectory(resolved)) {
      RaiseIfDriveMissing(resolved);
      return "";
    }
    if (resolved.leaf.empty()) return "";
    std::vector<std::string> matches = names_.Matches(resolved);
    // Of several files that fit a wildcard only the first is reported.
    return matches.empty() ? std::string() : matches.front();
  }
  std::string path = JoinedPath(resolved.dir, resolved.leaf);
  FileInfo info;
  int result = fs_.Info(path.c_str(), &info);
  if (result == 0 && info.kind == EntryKind::kRegular) return resolved.leaf;
  if (result == -ENAMETOOLONG) RaiseOnFile(ErrorCode::kBadFileName, path);
  if (!names_.FindDirectory(resolved)) {
    RaiseIfDriveMissing(resolved);
    return "";
  }
  std::string actual;
  // The entry found may be a folder, or be gone since the listing was taken, so Info is asked
  // again before its name is returned.
  if (!listings_.FindEntry(resolved.dir, resolved.leaf, actual)) return "";
  path = JoinedPath(resolved.dir, actual);
  if (fs_.Info(path.c_str(), &info) == 0 && info.kind == EntryKind::kRegular) return actual;
  return "";
}

// Only the first character counts: "c:/elm" selects C. An empty text, a leading '/' or a home name
// leaves the current drive as it is, and so does a raise, since current_ is set after both checks.
void Files::SelectDrive(std::string_view text) {
  if (text.empty() || text.front() == '/' || IsHomeName(text)) return;
  if (!IsAsciiLetter(text.front())) Raise(ErrorCode::kIllegalFunctionCall);
  char letter = UpperAscii(text.front());
  if (!Drives().HasDrive(letter)) Raise(ErrorCode::kDeviceUnavailable);
  current_ = letter;
}

void Files::DeleteFile(std::string_view name) {
  ResolvedName resolved = names_.Resolve(name, current_);
  if (resolved.leaf.empty()) {
    if (!names_.FindDirectory(resolved)) names_.RaiseMissing(resolved, ErrorCode::kPathNotFound);
    RaiseOnFile(ErrorCode::kPathFileAccessError, resolved.dir);
  }
  if (HasWildcard(resolved.leaf)) {
    if (!names_.FindDirectory(resolved)) names_.RaiseMissing(resolved, ErrorCode::kPathNotFound);
    std::vector<std::string> matches = names_.Matches(resolved);
    if (matches.empty())
      RaiseOnFile(ErrorCode::kFileNotFound, JoinedPath(resolved.dir, resolved.leaf));
    // The matches were collected before the first removal, so deleting does not disturb the walk.
    // A refusal stops it midway: if the second of three files cannot be removed, the first is gone
    // and the third stays.
    for (const std::string& each : matches) {
      std::string path = JoinedPath(resolved.dir, each);
      int result = fs_.Remove(path.c_str());
      // A file that vanished since the listing counts as deleted and is still struck from the
      // listing.
      if (result < 0 && result != -ENOENT) RaiseOnFile(ErrorCodeForErrno(-result), path);
      listings_.Removed(resolved.dir, each);
    }
    return;
  }
  std::string actual = resolved.leaf;
  std::string path = JoinedPath(resolved.dir, actual);
  int result = fs_.Remove(path.c_str());
  // Only "not there" leads to a search for another spelling. Other failures, such as a refused
  // access, mean the name was reached, and are raised below as they are.
  if (result == -ENOENT || result == -ENOTDIR) {
    if (!names_.FindDirectory(resolved)) names_.RaiseMissing(resolved, ErrorCode::kPathNotFound);
    if (!listings_.FindEntry(resolved.dir, resolved.leaf, actual)) {
      RaiseOnFile(ErrorCode::kFileNotFound, path);
    }
    path = JoinedPath(resolved.dir, actual);
    result = fs_.Remove(path.c_str());
  }
  if (result < 0) RaiseOnFile(ErrorCodeForErrno(-result), path);
  listings_.Removed(resolved.dir, actual);
}

// The file need not exist: a name that nothing answers to yields the path it would have. A missing
// drive or a name that is too long still raises.
std::string Files::HostPath(std::string_view name) {
  ResolvedName resolved = names_.Resolve(name, current_);
  RaiseIfDriveMissing(resolved);
  if (resolved.leaf.empty()) {
    names_.FindDirectory(resolved);
    return resolved.dir;
  }
  std::string path = JoinedPath(resolved.dir, resolved.leaf);
  FileInfo info;
  int result = fs_.Info(path.c_str(), &info);
  if (result == -ENAMETOOLONG) RaiseOnFile(ErrorCode::kBadFileName, path);
  if (result == 0) return path;
  std::string actual;
  if (names_.FindDirectory(resolved) && listings_.FindEntry(resolved.dir, resolved.leaf, actual)) {
    return JoinedPath(resolved.dir, actual);
  }
  return JoinedPath(resolved.dir, resolved.leaf);
}

std::string Files::HostPathOrName(std::string_view name) {
  try {
    return HostPath(name);
  } catch (const RaisedError&) {
    // Only the program's own errors fall back to the name as given; other exceptions pass through.
    return std::string(name);
  }
}

// ---- Files: reading ----

Files::Slot& Files::SlotAt(int slot) {
  // The number indexes slots_ directly, so slot 0 is refused although the array is not shifted by
  // one.
  if (slot < 1 || slot > kSlotCount) Raise(ErrorCode::kBadFileNameOrNumber);
  return slots_[slot];
}

// A name that must end in a file: a name that ends in a separator (no leaf)
// is a directory used as a file name, or a path that does not exist.
ResolvedName Files::ResolveFileName(std::string_view name) {
  ResolvedName resolved = names_.Resolve(name, current_);
  if (resolved.leaf.empty()) {
    if (!names_.FindDirectory(resolved)) names_.RaiseMissing(resolved, ErrorCode::kPathNotFound);
    RaiseOnFile(ErrorCode::kPathFileAccessError, resolved.dir);
  }
  return resolved;
}

namespace {

// What is wrong with a file that is there but would not open for reading:
// the one code 75 stands for a folder, a FIFO, a device and a refusal
// alike, which the person must tell apart to mend it.
std::string OpenRefusal(int err) {
  if (err == EISDIR) return "is a folder";
  if (err == EPERM) return "is not a regular file";  // OpenToRead takes no other
  std::string reason = std::strerror(err);
  // "Permission denied" becomes "permission denied". The cast matters because tolower is undefined
  // for negative char values.
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

}  // namespace

// The caller owns the file returned, and path holds the spelling that was opened.
Files::OpenedForReading Files::OpenExistingForReading(ResolvedName& name) {
  OpenedForReading opened{kNoFile, {}, JoinedPath(name.dir, name.leaf)};
  int result = fs_.OpenToRead(opened.path.c_str(), &opened.file, &opened.info);
  if (result == -ENOENT || result == -ENOTDIR) {
    if (!names_.FindDirectory(name)) names_.RaiseMissing(name, ErrorCode::kPathNotFound);
    std::string actual;
    if (!listings_.FindEntry(name.dir, name.leaf, actual)) {
      RaiseOnFile(ErrorCode::kFileNotFound, JoinedPath(name.dir, name.leaf));
    }
    opened.path = JoinedPath(name.dir, actual);
    result = fs_.OpenToRead(opened.path.c_str(), &opened.file, &opened.info);
  }
  // Judges both attempts, so a file that disappears between the listing and the second open is
  // reported here too.
  if (result < 0) {
    RaiseOnFile(ErrorCodeForErrno(-result, ErrnoContext::kFile), opened.path,
                OpenRefusal(-result));
  }
  return opened;
}

// No slot records this file, so the destructor does not reach it: the caller must close it.
Files::OpenedForReading Files::OpenOutsideSlots(std::string_view name) {
  ResolvedName resolved = ResolveFileName(name);
  return OpenExistingForReading(resolved);
}

Files::OpenedForReading Files::OpenHostPathOutsideSlots(std::string_view host_path) {
  ResolvedName resolved = names_.ResolveHostPath(host_path);
  if (resolved.leaf.empty()) {
    RaiseOnFile(ErrorCode::kPathFileAccessError, resolved.dir, "is a folder");
  }
  return OpenExistingForReading(resolved);
}

void Files::OpenForReading(std::string_view name, int slot_number) {
  Slot& slot = SlotAt(slot_number);
  // The slot's earlier file is closed before the new name is resolved, so a failed open does not
  // leave it open.
  if (slot.mode != Mode::kClosed) CloseSlot(slot_number);
  ResolvedName resolved = ResolveFileName(name);
  OpenedForReading opened = OpenExistingForReading(resolved);
  // Reached only after a successful open, as failures raise above.
  slot.mode = Mode::kReading;
  slot.file = opened.file;
  // The buffer is kept between opens and only ever grows here.
  if (slot.in.size() < kReadBlock) slot.in.resize(kReadBlock);
  slot.in_pos = 0;
  slot.in_end = 0;
  slot.in_eof = false;
}

// Returns the next byte as 0 to 255 without consuming it, or -1 at the end; the caller advances
// in_pos. The unsigned cast keeps byte 255 distinct from -1.
int Files::Peek(Slot& slot) {
  if (slot.in_pos < slot.in_end) return static_cast<unsigned char>(slot.in[slot.in_pos]);
  if (slot.in_eof) return -1;
  std::int64_t n = fs_.Read(slot.file, slot.in.data(), slot.in.size());
  if (n < 0) Raise(ErrorCodeForErrno(static_cast<int>(-n)));
  slot.in_pos = 0;
  slot.in_end = static_cast<size_t>(n);
  if (n == 0) {
    // The end is remembered, so later calls return -1 without reading again.
    slot.in_eof = true;
    return -1;
  }
  return static_cast<unsigned char>(slot.in[0]);
}

// From 12 ,"a,b" and a line end, the first call returns 12 and consumes the comma; the second
// returns a,b and consumes the line end.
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
  // Raised only when nothing but blanks is left. A comma met at once is an empty value instead.
  if (c < 0) Raise(ErrorCode::kInputPastEndOfFile);

  std::string value;
  if (c == '"') {
    ++slot.in_pos;
    // Commas and line ends are kept inside quotes, and the end of the file closes the value as a
    // quote does.
    while ((c = Peek(slot)) >= 0 && c != '"') {
      value.push_back(static_cast<char>(c));
      ++slot.in_pos;
    }
    if (c == '"') ++slot.in_pos;
    while ((c = Peek(slot)) == ' ') ++slot.in_pos;
  } else {
    // A quote that is not the first character is ordinary text here.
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
    // Peek refills the buffer if needed, so a CR LF pair split between two reads still counts as
    // one line end.
    if (Peek(slot) == '\n') ++slot.in_pos;
  }
  return value;
}

