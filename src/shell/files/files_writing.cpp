// Writing through the slots: a name opened for writing in named steps (the
// name as written, another case of it, a new file; links replaced or
// followed), and the commit that gives the file its whole new content or
// leaves what it had.
#include <optional>
#include <utility>

#include "shell/files/errno_map.h"
#include "shell/files/file_operations.h"
#include "shell/files/files.h"
#include "shell/files/temporary_files.h"

namespace {

// A new file's bits before the umask takes its share.
constexpr Permissions kNewFilePermissions = 0666;
// What an old file passes on to its replacement: never set-uid, set-gid or
// sticky.
constexpr Permissions kCarriedPermissions = 0777;

// As the kernel follows them.
constexpr int kMostLinksFollowed = 40;

// Names a probe tries before it gives up on a directory.
constexpr unsigned kMostProbeNames = 1000;

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The first failure of two steps done one after the other (0 or -errno each).
int FirstFailure(int first, int second) { return first < 0 ? first : second; }

}  // namespace

ErrorCode Files::CreateFailureCode(int err, const std::string& dir) {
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

void Files::RaiseOpenFailure(int result, const std::string& path) {
  std::string what;
  FileInfo info;
  // What stands in the file's place, when it is no file: the code alone
  // ("Path/File access error") does not say that a folder is there. A
  // FIFO that nobody reads refuses a writer at once with ENXIO.
  if ((result == -EISDIR || result == -EPERM || result == -ENXIO) &&
      fs_.LinkInfo(path.c_str(), &info) == 0) {
    const std::string leaf = path.substr(path.find_last_of('/') + 1);
    if (info.kind == EntryKind::kDirectory) {
      what = leaf + " is a folder";
    } else if (info.kind == EntryKind::kOther) {
      what = leaf + (info.other == OtherKind::kFifo     ? " is a FIFO"
                     : info.other == OtherKind::kDevice ? " is a device"
                     : info.other == OtherKind::kSocket ? " is a socket"
                                                        : " is not a regular file");
    }
  }
  RaiseOnFile(ErrorCodeForErrno(-result, ErrnoContext::kDirectory), path, what);
}

void Files::RaiseCreateFailure(int result, const ResolvedName& name, const std::string& path) {
  if (result == -ENOENT || result == -ENOTDIR) {
    // The directory went away since it was found.
    ForgetDirectory(name.dir);
    names_.RaiseMissing(name, ErrorCode::kPathNotFound);
  }
  RaiseOnFile(CreateFailureCode(-result, name.dir), path);
}

int Files::OpenExisting(const std::string& dir, std::string_view leaf, WriteTarget& target) {
  target.dir = dir;
  target.leaf.assign(leaf);
  target.path = JoinedPath(dir, leaf);
  FileInfo info;
  FileHandle file = kNoFile;
  int result = fs_.OpenToRewrite(target.path.c_str(), &file, &info);
  if (result == -ELOOP) {
    // ELOOP is also too many links on the way there; only a link in the
    // name's own place is replaced by a file of its own.
    if (fs_.LinkInfo(target.path.c_str(), &info) != 0 || info.kind != EntryKind::kSymbolicLink) {
      return result;
    }
    target.way = CommitWay::kReplace;
    target.permissions.reset();
    return 0;
  }
  if (result < 0) return result;
  target.permissions = info.permissions & kCarriedPermissions;
  if (info.links > 1) {
    // Its other names (a hard-link snapshot, say) keep what they hold.
    fs_.Close(file);
    target.way = CommitWay::kReplace;
    return 0;
  }
  target.way = CommitWay::kRewrite;
  target.file = file;
  target.old_size = info.size;
  return 0;
}

Files::WriteTarget Files::NewFile(FileHandle file, const std::string& dir, std::string_view leaf) {
  listings_.Added(dir, leaf);
  WriteTarget target;
  target.way = CommitWay::kNewFile;
  target.file = file;
  target.dir = dir;
  target.leaf.assign(leaf);
  target.path = JoinedPath(dir, leaf);
  return target;
}

// After a new file in this directory the next one is likely new too: one
// exclusive create instead of an open that fails first. Only for a name in
// lower case, whose other cases are then all among the kept names.
std::optional<Files::WriteTarget> Files::CreateFirst(DirectoryListings::Written& kept,
                                                     const ResolvedName& name) {
  if (!kept.last_was_new || FoldedName(name.leaf) != name.leaf) {
    return std::nullopt;
  }
  const std::string path = JoinedPath(name.dir, name.leaf);
  FileHandle file = kNoFile;
  int result = fs_.CreateNew(path.c_str(), kNewFilePermissions, &file);
  if (result == -EEXIST) return std::nullopt;  // there after all: opened as it is
  if (result < 0) RaiseCreateFailure(result, name, path);
  std::string variant;
  if (kept.variants.Find(name.leaf, variant) && variant != name.leaf) {
    // Another case of it is there: that file is the one meant.
    fs_.Close(file);
    fs_.Remove(path.c_str());
    return std::nullopt;
  }
  return NewFile(file, name.dir, name.leaf);
}

// After the name as written is missing: the first (byte order) of the
// names equal to it but for case. Every name with a capital letter sorts
// before its all-lower-case form, so the kept ones come first.
std::optional<Files::WriteTarget> Files::OpenVariant(DirectoryListings::Written& kept,
                                                     const ResolvedName& name) {
  WriteTarget target;
  std::string candidate;
  if (kept.variants.Find(name.leaf, candidate) && candidate != name.leaf) {
    int result = OpenExisting(name.dir, candidate, target);
    if (result == 0) return target;
    if (result != -ENOENT) RaiseOpenFailure(result, target.path);
    kept.variants.Remove(candidate);  // deleted behind our back
  }
  candidate = FoldedName(name.leaf);
  if (candidate == name.leaf) return std::nullopt;
  int result = OpenExisting(name.dir, candidate, target);
  if (result == 0) return target;
  if (result != -ENOENT) RaiseOpenFailure(result, target.path);
  return std::nullopt;
}

// No case of the name is there: a new file, unless one appeared meanwhile
// (or the name is a link, which an exclusive create never follows).
Files::WriteTarget Files::CreateOrOpen(const ResolvedName& name) {
  const std::string path = JoinedPath(name.dir, name.leaf);
  FileHandle file = kNoFile;
  int result = fs_.CreateNew(path.c_str(), kNewFilePermissions, &file);
  if (result == 0) return NewFile(file, name.dir, name.leaf);
  if (result != -EEXIST) RaiseCreateFailure(result, name, path);
  WriteTarget target;
  result = OpenExisting(name.dir, name.leaf, target);
  if (result < 0) RaiseOpenFailure(result, path);
  return target;
}

// The kept names of the directory `name` lies in, listed on the first
// file this run writes there (whatever the case the directory was written
// in). Raises 76 (71) when the directory is missing.
DirectoryListings::Written& Files::ListedForWriting(ResolvedName& name) {
  DirectoryListings::Written* kept = &listings_.ForWriting(name.dir);
  if (kept->listed) return *kept;
  if (!names_.FindDirectory(name)) names_.RaiseMissing(name, ErrorCode::kPathNotFound);
  kept = &listings_.ForWriting(name.dir);
  listings_.EnsureListed(*kept, name.dir);
  return *kept;
}

// The name as written first (one open over a file that is there; after a
// new file in this directory, one create); other cases of the name only
// when it is missing, from the kept names of the directory.
Files::WriteTarget Files::OpenReplacingLinks(ResolvedName& name) {
  DirectoryListings::Written& kept = ListedForWriting(name);
  std::optional<WriteTarget> found = CreateFirst(kept, name);
  if (!found) {
    WriteTarget target;
    int result = OpenExisting(name.dir, name.leaf, target);
    if (result == 0) {
      found = std::move(target);
    } else if (result != -ENOENT && result != -ENOTDIR) {
      RaiseOpenFailure(result, target.path);
    }
  }
  if (!found) found = OpenVariant(kept, name);
  if (!found) found = CreateOrOpen(name);
  kept.last_was_new = found->way == CommitWay::kNewFile;
  return std::move(*found);
}

// The path a chain of symbolic links ends at: relative links are taken
// from the directory of the link. A name that is no link ends the chain.
std::string Files::PathAfterLinks(std::string path) {
  std::string target;
  for (int followed = 0;; ++followed) {
    int result = fs_.ReadLink(path.c_str(), &target);
    if (result == -EINVAL || result == -ENOENT) return path;
    if (result < 0) RaiseOnFile(ErrorCodeForErrno(-result, ErrnoContext::kDirectory), path);
    if (followed == kMostLinksFollowed) RaiseOnFile(ErrorCodeForErrno(ELOOP), path);
    path = (!target.empty() && target.front() == '/') ? target : JoinedPath(ParentOf(path), target);
  }
}

// The file the name ends at after its links, written with the same whole-
// file rule in its own directory; a link that points nowhere yet gets its
// file made where it points.
Files::WriteTarget Files::OpenThroughLinks(ResolvedName& name) {
  std::string path = JoinedPath(name.dir, name.leaf);
  FileInfo info;
  if (fs_.LinkInfo(path.c_str(), &info) != 0) {
    if (!names_.FindDirectory(name)) names_.RaiseMissing(name, ErrorCode::kPathNotFound);
    std::string actual;
    if (listings_.FindEntry(name.dir, name.leaf, actual)) path = JoinedPath(name.dir, actual);
  }
  path = PathAfterLinks(std::move(path));
  const std::string dir = ParentOf(path);
  const std::string leaf = path.substr(path.find_last_of('/') + 1);
  WriteTarget target;
  int result = OpenExisting(dir, leaf, target);
  if (result == 0) return target;
  if (result != -ENOENT) RaiseOpenFailure(result, path);
  FileHandle file = kNoFile;
  result = fs_.CreateNew(path.c_str(), kNewFilePermissions, &file);
  if (result < 0) RaiseOnFile(CreateFailureCode(-result, dir), path);
  return NewFile(file, dir, leaf);
}

void Files::CreateForWriting(std::string_view name, int slot_number, Links links) {
  Slot& slot = SlotAt(slot_number);
  if (slot.mode != Mode::kClosed) CloseSlot(slot_number);
  ResolvedName resolved = ResolveFileName(name);
  slot.target = links == Links::kFollow ? OpenThroughLinks(resolved) : OpenReplacingLinks(resolved);
  slot.mode = Mode::kWriting;
  slot.out.clear();
}

void Files::CreateForWritingAtHostPath(std::string_view host_path, int slot_number) {
  Slot& slot = SlotAt(slot_number);
  if (slot.mode != Mode::kClosed) CloseSlot(slot_number);
  ResolvedName resolved = names_.ResolveHostPath(host_path);
  if (resolved.leaf.empty()) RaiseOnFile(ErrorCode::kPathFileAccessError, resolved.dir);
  slot.target = OpenReplacingLinks(resolved);
  slot.mode = Mode::kWriting;
  slot.out.clear();
}

namespace {

// "test.tmp", 2 -> "test-2.tmp"; "README", 2 -> "README-2".
std::string NumberedName(std::string_view name, unsigned number) {
  size_t dot = name.find_last_of('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  std::string numbered(name.substr(0, dot));
  numbered += '-';
  numbered += std::to_string(number);
  numbered += name.substr(dot);
  return numbered;
}

}  // namespace

bool Files::TakenInAnyCase(const DirectoryListings::Written& kept, const std::string& dir,
                           const std::string& leaf) {
  std::string actual;
  if (kept.variants.Find(leaf, actual)) return true;
  // The all-lower-case form is never kept; for that name itself the
  // exclusive create tells.
  const std::string folded = FoldedName(leaf);
  if (folded == leaf) return false;
  FileInfo info;
  return fs_.LinkInfo(JoinedPath(dir, folded).c_str(), &info) == 0;
}

std::string Files::CreateProbe(std::string_view name, int slot_number) {
  Slot& slot = SlotAt(slot_number);
  if (slot.mode != Mode::kClosed) CloseSlot(slot_number);
  ResolvedName resolved = ResolveFileName(name);
  DirectoryListings::Written& kept = ListedForWriting(resolved);
  for (unsigned number = 0; number <= kMostProbeNames; ++number) {
    std::string leaf = number == 0 ? resolved.leaf : NumberedName(resolved.leaf, number);
    if (TakenInAnyCase(kept, resolved.dir, leaf)) continue;
    const std::string path = JoinedPath(resolved.dir, leaf);
    FileHandle file = kNoFile;
    int result = fs_.CreateNew(path.c_str(), kNewFilePermissions, &file);
    if (result == -EEXIST) continue;
    if (result < 0) RaiseCreateFailure(result, resolved, path);
    slot.target = NewFile(file, resolved.dir, leaf);
    slot.mode = Mode::kWriting;
    slot.out.clear();
    return leaf;
  }
  RaiseOnFile(ErrorCode::kPathFileAccessError, JoinedPath(resolved.dir, resolved.leaf));
}

// A name that is all directory: its last part is a directory too.
ResolvedName Files::ResolveDirectoryName(std::string_view name) {
  ResolvedName resolved = names_.Resolve(name, current_);
  if (!resolved.leaf.empty()) {
    resolved.dir = JoinedPath(resolved.dir, resolved.leaf);
    resolved.leaf.clear();
  }
  return resolved;
}

void Files::CheckDirectory(std::string_view name) {
  ResolvedName resolved = ResolveDirectoryName(name);
  DirectoryListings::Written& kept = ListedForWriting(resolved);
  if (kept.listing_result < 0) {
    RaiseOnFile(ErrorCodeForErrno(-kept.listing_result, ErrnoContext::kDirectory), resolved.dir);
  }
}

void Files::SyncDisk(std::string_view name) {
  ResolvedName resolved = ResolveDirectoryName(name);
  if (!names_.FindDirectory(resolved)) names_.RaiseMissing(resolved, ErrorCode::kPathNotFound);
  const int result = fs_.SyncFileSystem(resolved.dir.c_str());
  // Only a write-back that failed is a failure; a file system that has
  // nothing to sync (or cannot) has lost nothing.
  if (result == -EIO || result == -ENOSPC || result == -EDQUOT) {
    RaiseOnFile(ErrorCodeForErrno(-result), resolved.dir);
  }
}

void Files::WriteLine(int slot_number, std::string_view text) {
  if (slot_number < 1 || slot_number > kSlotCount) Raise(ErrorCode::kBadFileNameOrNumber);
  Slot& slot = slots_[slot_number];
  if (slot.mode != Mode::kWriting) Raise(ErrorCode::kBadFileNameOrNumber);
  slot.out.append(text);
  slot.out.append("\r\n");
}

// ---- Files: closing ----

void Files::CloseSlot(int slot_number) {
  if (slot_number < 1 || slot_number > kSlotCount) return;
  Slot& slot = slots_[slot_number];
  if (slot.mode == Mode::kReading) {
    fs_.Close(slot.file);
    slot.mode = Mode::kClosed;
    slot.file = kNoFile;
  } else if (slot.mode == Mode::kWriting) {
    Commit(slot);
  }
}

void Files::CloseAll() {
  std::optional<RaisedError> first_failure;
  for (int i = 1; i <= kSlotCount; ++i) {
    try {
      CloseSlot(i);
    } catch (const RaisedError& failure) {
      if (!first_failure) first_failure = failure;
    }
  }
  if (first_failure) throw *first_failure;
}

// The file gets its whole new content or keeps what it had; every step's
// result is 0 or -errno.
// - A new file, created empty at open: written, and removed on failure.
// - A regular file with one name and as many bytes as the new content: one
//   write at offset 0 over blocks the file already owns, so it needs no new
//   space, and one write of a block that is written in place is never
//   torn (ext4, XFS, tmpfs; file systems that copy on write are not
//   claimed). A write that stops part-way is finished through a temporary.
// - New content empty: one truncation.
// - Otherwise (another size, a symbolic link, a file with other names): a
//   temporary file in the same directory, renamed over the name.
void Files::Commit(Slot& slot) {
  slot.mode = Mode::kClosed;
  WriteTarget& target = slot.target;
  const FileHandle file = std::exchange(target.file, kNoFile);
  switch (target.way) {
    case CommitWay::kNewFile: {
      int err = WriteAll(fs_, file, slot.out);
      err = FirstFailure(err, fs_.Close(file));
      if (err < 0) {
        fs_.Remove(target.path.c_str());
        listings_.Removed(target.dir, target.leaf);
        RaiseOnFile(ErrorCodeForErrno(-err), target.path);
      }
      return;
    }
    case CommitWay::kRewrite: {
      if (slot.out.size() == static_cast<size_t>(target.old_size) && !slot.out.empty()) {
        size_t written = 0;
        int err = WriteAll(fs_, file, slot.out, FileSize{0}, &written);
        int closed = fs_.Close(file);
        if (err < 0 && written > 0) {
          Replace(slot);
          return;
        }
        err = FirstFailure(err, closed);
        if (err < 0) RaiseOnFile(ErrorCodeForErrno(-err), target.path);
        return;
      }
      if (slot.out.empty()) {
        int err = fs_.Truncate(file, 0);
        err = FirstFailure(err, fs_.Close(file));
        if (err < 0) RaiseOnFile(ErrorCodeForErrno(-err), target.path);
        return;
      }
      fs_.Close(file);  // nothing was written through it
      Replace(slot);
      return;
    }
    case CommitWay::kReplace:
      Replace(slot);
      return;
  }
}

void Files::Replace(Slot& slot) {
  const WriteTarget& target = slot.target;
  // The first temporary of the run here: the leftovers of killed runs go.
  listings_.EnsureListed(listings_.ForWriting(target.dir), target.dir);
  const ProcessNumber self = fs_.ProcessId();
  // Private until its bits are set, when it gets an old file's.
  const Permissions first = target.permissions ? 0600 : kNewFilePermissions;
  std::string temp;
  FileHandle file = kNoFile;
  int created;
  do {
    temp = JoinedPath(target.dir, TemporaryFileName(self, ++temp_counter_));
    created = fs_.CreateNew(temp.c_str(), first, &file);
  } while (created == -EEXIST);
  if (created < 0) RaiseOnFile(CreateFailureCode(-created, target.dir), target.path);
  // Best effort: the content matters more than the bits.
  if (target.permissions) fs_.SetPermissions(file, *target.permissions);
  int err = WriteAll(fs_, file, slot.out);
  err = FirstFailure(err, fs_.Close(file));
  if (err == 0) err = fs_.Rename(temp.c_str(), target.path.c_str());
  if (err < 0) {
    fs_.Remove(temp.c_str());
    RaiseOnFile(ErrorCodeForErrno(-err, ErrnoContext::kDirectory), target.path);
  }
}

void Files::Discard(Slot& slot) {
  if (slot.mode == Mode::kClosed) return;
  if (slot.mode == Mode::kReading) {
    fs_.Close(slot.file);
    slot.file = kNoFile;
  } else {
    WriteTarget& target = slot.target;
    if (target.file != kNoFile) fs_.Close(std::exchange(target.file, kNoFile));
    if (target.way == CommitWay::kNewFile) {
      fs_.Remove(target.path.c_str());
      listings_.Removed(target.dir, target.leaf);
    }
  }
  slot.mode = Mode::kClosed;
}
