// Files: the program's file operations on drive-letter names and numbered
// slots, over the FileSystem seam. Names resolve through the DriveMap and
// case-insensitively; files written through a slot are replaced whole or not
// at all. Reading the database by record number is left to its reader
// (HostPath gives it the file).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/drive_map.h"
#include "shell/file_system.h"
#include "textconv/error_code.h"

// '*' any run of characters, '?' one character, letters in either case;
// a trailing ".*" also matches a name without an extension.
// ("*.ELM", "3.elm") -> true; ("?.elm", "12.elm") -> false; ("Q*.*", "Quimbel") -> true.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// A set of names packed in one buffer: a directory of 1.5 million ELM files
// costs about 30 MB here instead of a heap node per name, and adding a name
// allocates only when the buffer or the table grows.
class NameSet {
 public:
  bool Insert(std::string_view name);  // false when it was there
  bool Contains(std::string_view name) const;
  void Erase(std::string_view name);
  size_t Size() const { return count_; }

 private:
  size_t FindSlot(std::string_view name, size_t hash) const;
  void Grow();

  std::string arena_;                 // every name followed by a NUL
  std::vector<std::uint32_t> table_;  // 1 + offset into arena_, 0 free, kErased
  size_t count_ = 0;
  size_t used_ = 0;  // live and erased slots
};

// The names of one host directory, folded to lower case for lookup; the
// run keeps one per directory it had to look into and keeps it right as it
// creates and deletes files there.
class DirectoryNames {
 public:
  void Add(std::string_view actual);
  void Remove(std::string_view actual);
  // The entry that `name` denotes: the exact name when it is there, else the
  // first (byte order) of those equal to it but for case. False when none.
  bool Find(std::string_view name, std::string& actual) const;

 private:
  NameSet folded_;
  // Only for folded names whose entries are not all-lower-case: every
  // actual name with that fold, sorted.
  std::unordered_map<std::string, std::vector<std::string>> variants_;
  mutable std::string scratch_;
};

// Slots 1-15; one thread. Every name part is found whatever its case, the
// exact case first; a file that is not there is created in the case written.
// A directory is listed at most once per run for writing (kept up to date
// as files are made and deleted here; a file another program makes there
// meanwhile in another case is not seen), and again by the lookups of
// existing files when a kept listing misses. Wildcards skip dot files, and
// with them the replacement temporaries ".vantrel-<pid>-<n>.tmp"; after a
// SIGKILL one such file may be left, never a half-written target.
class Files {
 public:
  static constexpr int kSlotCount = 15;  // slots 1 to 15

  Files(FileSystem& fs, DriveMap drives);
  // Closes every slot without committing: a new file never committed is
  // removed, an existing one keeps its previous content.
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Names: "X:rest" lies on drive X, anything else on the current drive;
  // '\' and '/' both separate; every drive's current directory is its root,
  // so "c:data\a" and "c:\data\a" are one file; ".." stops at the root; a
  // name starting with '/' is a host path as it stands. Every operation on a
  // name raises 68 for a letter that names no drive and 64 for a name with a
  // NUL byte; 71 where it needs the drive's directory and it is missing.

  // The on-disk name (no directory) of the first regular file matching
  // `name` (wildcards in its last part), in byte order; "" when none matches
  // or the directory does not exist. Raises 68, 71, 64.
  std::string LookUpFile(std::string_view name);
  // Empty text does nothing; a text starting with '/' (a host path) keeps
  // the current drive; otherwise its first character, upper-cased, becomes
  // the current drive. Raises 5 when that is not a letter A-Z, 68 when the
  // letter names no drive. The drive's directory is not touched: a drive
  // whose directory is missing is accepted here and raises 71 at first use.
  void SelectDrive(std::string_view text);
  // Raises 53 (no such file), 76 (no such directory), 75 (refused, or a
  // directory), 70, 67, 52 (slot out of range), 68, 71, 64. A slot that is
  // open is closed first.
  void OpenForReading(std::string_view name, int slot);
  // The next value of the slot's file: leading blanks, tabs and line ends
  // skipped; a quoted value runs to the next quote, across line ends; an
  // unquoted one to a comma or the line end, trailing blanks removed; then
  // blanks and one comma or one line end (CR, LF or CR LF) are consumed.
  // «c:\data,d:\out» -> "c:\data", then "d:\out". Raises 62 at the end of
  // the file, 52 when the slot is not open for reading, 57 on a read error.
  std::string ReadValue(int slot);
  // Opens `name` for writing, to be replaced by what is written when the
  // slot is closed. Raises at once 68, 71, 76 (no such directory), 75
  // (refused, or a directory), 70 (read-only), 67 (too many open files, or
  // the directory is full), 61 (no room for the entry), 64, 52 (slot out of
  // range). A slot that is open is closed first.
  void CreateForWriting(std::string_view name, int slot);
  // Appends text + CR LF to the slot's content. Raises 52 when the slot is
  // not open for writing.
  void WriteLine(int slot, std::string_view text);
  // Writes the content out and closes; nothing when the slot is not open.
  // The file then holds its complete new content, or, after a failure,
  // what it held before (a new file is removed) and no temporary file
  // remains. Raises 61 (disk full), 57 (I/O error), 75, 70; the slot is
  // closed either way.
  void CloseSlot(int slot);
  // CloseSlot for every open slot; raises the first failure after closing
  // them all.
  void CloseAll();
  // Deletes every regular file matching `name` (wildcards in its last
  // part). Raises 53 when none matches, 76 when the directory does not
  // exist, 75 when deletion is refused, 68, 71, 64.
  void DeleteFile(std::string_view name);
  // Host path of `name` for opening an existing file outside the slots:
  // existing components found whatever their case, the rest as written.
  // Raises 68, 71, 64.
  std::string HostPath(std::string_view name);
  char CurrentDrive() const { return current_; }
  // The seam under the slots, for the database reader's own reads.
  FileSystem& System() { return fs_; }
  const DriveMap& Drives() const { return drives_; }

 private:
  struct Target {
    std::string dir;         // host directory, as written until resolved
    std::string leaf;        // last part as written; empty when the name is a directory
    size_t base_length = 0;  // the drive root (or "/") at the start of dir
    int drive = -1;          // 0-25, -1 for a host path
  };
  enum class Mode { kClosed, kReading, kWriting };
  struct Slot {
    Mode mode = Mode::kClosed;
    int fd = -1;
    // Reading.
    std::string in;
    size_t in_pos = 0;
    size_t in_end = 0;
    bool in_eof = false;
    // Writing.
    std::string out;
    std::string path;  // the target's host path
    std::string dir;   // its directory
    std::string leaf;  // its name on disk
    bool existed = false;
    off_t old_size = 0;
    mode_t old_mode = 0;
  };

  void Resolve(std::string_view name, Target& target);
  [[noreturn]] void RaiseMissing(const Target& target, ErrorCode code);
  bool DriveRootMissing(const Target& target);
  bool FindDirectory(Target& target);
  DirectoryNames* ListingFor(const std::string& dir);
  DirectoryNames* CachedListing(const std::string& dir);
  void ForgetCreated(const std::string& dir, std::string_view leaf);
  // For the operations on existing files; a miss lists the directory anew.
  // CreateForWriting trusts the kept listing instead (it runs per file).
  bool FindEntry(const std::string& dir, std::string_view leaf, std::string& actual);
  void UseResolvedDirectory(Target& target);
  Target& ResolveFileName(std::string_view name);
  ErrorCode CreateFailure(int err, const std::string& dir);
  int OpenExisting(const std::string& path, Slot& slot);
  Slot& SlotAt(int slot);
  void Commit(Slot& slot);
  void Replace(Slot& slot);
  void Discard(Slot& slot);
  int Peek(Slot& slot);
  std::vector<std::string> Matches(const Target& target);

  FileSystem& fs_;
  DriveMap drives_;
  char current_ = 'C';
  std::array<Slot, kSlotCount + 1> slots_;
  std::unordered_map<std::string, DirectoryNames> listings_;
  // Per directory written into: only its names that are not all lower case
  // (a name in lower case is found by opening it), and whether the last file
  // made there was new (then the next one is tried as new first).
  struct CreateDirectory {
    DirectoryNames variants;
    bool listed = false;
    bool last_was_new = false;
  };
  void EnsureListed(CreateDirectory& kept, const std::string& dir);
  bool OpenVariant(CreateDirectory& kept, const Target& target, Slot& slot, int& fd);
  std::unordered_map<std::string, CreateDirectory> create_listings_;
  std::unordered_map<std::string, std::string> resolved_dirs_;
  std::vector<std::string_view> parts_;
  std::string path_;
  std::string actual_;
  Target target_;
  unsigned temp_counter_ = 0;
};
