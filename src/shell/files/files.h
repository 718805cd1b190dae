// Files: the program's file operations on drive-letter names and numbered
// slots, over the FileSystem seam. Names resolve through the DriveMap and
// case-insensitively (name_resolution.h); a file written through a slot
// gets its whole new content or keeps what it had. The database is read
// outside the slots, through the same seam (System).
//
// What "whole" rests on: after every failure the program reports and after
// a signal it acts on, each file written holds its previous or its complete
// new content and no temporary file remains. After SIGKILL the same holds
// but for the one file being written, which may be missing or empty, and
// one temporary file ".vantrel-<pid>-<n>.tmp" that a later run removes.
// The rewrite in place (same size) relies on a write of at most one block
// at offset 0 into blocks the file already owns never being torn, as on
// ext4, XFS and tmpfs; file systems that copy on write are not claimed.
// Nothing is synced per file: after a power cut, files written in the
// last half minute or so may be empty or hold their old content, unless
// SyncDisk ran after them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shell/files/directory_listings.h"
#include "shell/files/drive_map.h"
#include "shell/files/file_system.h"
#include "shell/files/name_resolution.h"
#include "textconv/error_code.h"

// Slots 1-15; one thread. Every name part is found whatever its case, the
// exact case first; a file that is not there is created in the case written.
// A directory is listed at most once per run for writing, and again by the
// lookups of existing files when a kept listing misses (directory_listings.h).
// Wildcards skip dot files, and with them the temporary files.
class Files {
 public:
  static constexpr int kSlotCount = 15;  // slots 1 to 15

  // How CreateForWriting treats a name that is a symbolic link.
  enum class Links {
    kReplace,  // the link is replaced by a file of its own (ELM files)
    kFollow,   // the file the link points to is written (the user's settings file)
  };

  Files(FileSystem& fs, DriveMap drives);
  // Closes every slot without committing: a new file never committed is
  // removed, an existing one keeps its previous content.
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Names as NameResolver::Resolve takes them: "c:data\a" and "c:\data\a"
  // are one file; ".." stops at the root; a name starting with '/' is a
  // host path as it stands, "~/" the home folder. Every operation on a
  // name raises 68 for a
  // letter that names no drive and 64 for a name with a NUL byte; 71 where
  // it needs the drive's directory and it is missing.

  // The on-disk name (no directory) of the first regular file matching
  // `name` (wildcards in its last part), in byte order; "" when none matches
  // or the directory does not exist. Raises 68, 71, 64.
  std::string LookUpFile(std::string_view name);
  // Empty text does nothing; a text starting with '/' or "~/" (a host path)
  // keeps the current drive; otherwise its first character, upper-cased, becomes
  // the current drive. Raises 5 when that is not a letter A-Z, 68 when the
  // letter names no drive. The drive's directory is not touched: a drive
  // whose directory is missing is accepted here and raises 71 at first use.
  void SelectDrive(std::string_view text);
  // Raises 53 (no such file), 76 (no such directory), 75 (refused, a
  // directory, or anything else that is no regular file: a FIFO never
  // makes it wait), 70, 67, 52 (slot out of range), 68, 71, 64. A slot
  // that is open is closed first.
  void OpenForReading(std::string_view name, int slot);
  // The next value of the slot's file: leading blanks, tabs and line ends
  // skipped; a quoted value runs to the next quote, across line ends; an
  // unquoted one to a comma or the line end, trailing blanks removed; then
  // blanks and one comma or one line end (CR, LF or CR LF) are consumed.
  // «c:\data,d:\out» -> "c:\data", then "d:\out". Raises 62 at the end of
  // the file, 52 when the slot is not open for reading, 57 on a read error.
  std::string ReadValue(int slot);
  // Opens `name` for writing, to be replaced by what is written when the
  // slot is closed. Nothing is written through a symbolic link unless
  // `links` says so, and a file with other (hard) links is replaced by a
  // file of its own, so that those keep their bytes. Raises at once 68,
  // 71, 76 (no such directory), 75 (refused, a directory, or another kind
  // that is no regular file), 70 (read-only), 67 (too many open files, or
  // the directory is full), 61 (no room for the entry), 64, 52 (slot out
  // of range). A slot that is open is closed first.
  void CreateForWriting(std::string_view name, int slot, Links links = Links::kReplace);
  // A new empty file of its own, for a probe that shows a directory takes
  // files: `name`, or when that name is taken in any letter case (by a
  // file, a directory or a link, which are never opened), the first free
  // one of "test-1.tmp", "test-2.tmp", ... for "test.tmp". Returns the
  // name (no directory) it made; CloseSlot then keeps it empty. Raises
  // what CreateForWriting raises.
  std::string CreateProbe(std::string_view name, int slot);
  // The directory `name` names is there and can be listed. Raises 76 when
  // it is missing, 75 when it cannot be read, 68, 71, 64.
  void CheckDirectory(std::string_view name);
  // Writes out to the disk, and waits for it, everything written so far on
  // the file system that holds the directory `name` (every program's, not
  // only this one's). Raises 57 when the disk could not take it (61 when
  // it is full), 76 when the directory is missing, 68, 71, 64.
  void SyncDisk(std::string_view name);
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
  // HostPath for a message (the line on standard error): `name` as it
  // stands when even its drive cannot be told. Never raises.
  std::string HostPathOrName(std::string_view name);
  // An existing file opened to be read outside the slots (the database,
  // read at offsets or forward through the seam): never waits, never
  // creates, and raises what OpenForReading raises but 52 (53, 76, 75 for a
  // directory or anything that is no regular file, 70, 67, 68, 71, 64),
  // with the host path as the detail. The caller closes `file` through
  // System().
  struct OpenedForReading {
    FileHandle file;
    FileInfo info;  // of the opened file
    std::string path;  // its host path
  };
  OpenedForReading OpenOutsideSlots(std::string_view name);
  // The same for a host path resolved already, taken as it stands
  // (NameResolver::ResolveHostPath): the command line's paths, whose
  // every step must use the one path the user meant.
  OpenedForReading OpenHostPathOutsideSlots(std::string_view host_path);
  // CreateForWriting for a host path resolved already, taken as it stands.
  void CreateForWritingAtHostPath(std::string_view host_path, int slot);
  // The path a name leads to after its symbolic links, the last part's
  // followed to the end ("link" -> "dir/target"); the path itself when it
  // is no link or names nothing. Raises 75 for a loop of links.
  std::string PathAfterLinks(std::string path);
  char CurrentDrive() const { return current_; }
  // The seam under the slots, for the database reader's own reads.
  FileSystem& System() { return fs_; }
  const DriveMap& Drives() const { return names_.Drives(); }

 private:
  // How the content of a slot reaches its file when the slot is closed.
  enum class CommitWay {
    kNewFile,  // created empty by the open: written, removed on failure
    kRewrite,  // an existing regular file with one name, open for writing
    kReplace,  // a temporary file renamed over the name
  };
  // A name opened for writing: where its file is and how it is written.
  struct WriteTarget {
    CommitWay way = CommitWay::kNewFile;
    FileHandle file = kNoFile;  // none for kReplace
    std::string dir;            // host directory
    std::string leaf;           // the name on disk
    std::string path;           // dir + leaf
    FileSize old_size = 0;      // kRewrite
    // For kRewrite and kReplace: the bits the file keeps; none for a new
    // file (0666 less the umask).
    std::optional<Permissions> permissions;
  };
  enum class Mode { kClosed, kReading, kWriting };
  struct Slot {
    Mode mode = Mode::kClosed;
    FileHandle file = kNoFile;  // reading
    std::string in;
    size_t in_pos = 0;
    size_t in_end = 0;
    bool in_eof = false;
    WriteTarget target;  // writing
    std::string out;
  };
  Slot& SlotAt(int slot);
  ResolvedName ResolveFileName(std::string_view name);
  ResolvedName ResolveDirectoryName(std::string_view name);
  OpenedForReading OpenExistingForReading(ResolvedName& name);
  void RaiseIfDriveMissing(const ResolvedName& name);

  // The steps of CreateForWriting; each returns what it found.
  DirectoryListings::Written& ListedForWriting(ResolvedName& name);
  WriteTarget OpenReplacingLinks(ResolvedName& name);
  WriteTarget OpenThroughLinks(ResolvedName& name);
  std::optional<WriteTarget> CreateFirst(DirectoryListings::Written& kept,
                                         const ResolvedName& name);
  std::optional<WriteTarget> OpenVariant(DirectoryListings::Written& kept,
                                         const ResolvedName& name);
  WriteTarget CreateOrOpen(const ResolvedName& name);
  // The file at dir/leaf opened to be written over: 0, or -errno
  // (-ENOENT when nothing is there).
  int OpenExisting(const std::string& dir, std::string_view leaf, WriteTarget& target);
  WriteTarget NewFile(FileHandle file, const std::string& dir, std::string_view leaf);
  bool TakenInAnyCase(const DirectoryListings::Written& kept, const std::string& dir,
                      const std::string& leaf);
  // An existing name that could not be opened to write: the errno's code,
  // and what the name is where it is no file ("5.elm is a folder").
  [[noreturn]] void RaiseOpenFailure(int result, const std::string& path);
  [[noreturn]] void RaiseCreateFailure(int result, const ResolvedName& name,
                                       const std::string& path);
  ErrorCode CreateFailureCode(int err, const std::string& dir);
  void ForgetDirectory(const std::string& dir);

  void Commit(Slot& slot);
  void Replace(Slot& slot);
  void Discard(Slot& slot);
  int Peek(Slot& slot);

  FileSystem& fs_;
  DirectoryListings listings_;
  NameResolver names_;
  char current_ = 'C';
  std::array<Slot, kSlotCount + 1> slots_;
  unsigned temp_counter_ = 0;
};
