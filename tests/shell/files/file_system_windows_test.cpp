// The FileSystem of Windows: Win32 errors as the errno values the file
// layer maps (and the ErrorCodes they become), names given to Windows, and
// the calls on a real folder: failures, writes, sharing, links, listing.
#include "shell/files/file_system_windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/files/errno_map.h"
#include "shell/files/file_system.h"
#include "support/temp_drive.h"

namespace {

// Each row checks two mappings, Win32 error to errno and errno to the program's error code when a
// folder is being written. ERROR_SHARING_VIOLATION, for example, must give ETXTBSY, and ETXTBSY
// must give 70. Several Win32 errors may share one errno, and different errnos may share one code.
TEST(ErrnoFromWin32, TableAndTheErrorCodesItGives) {
  struct Row {
    const char* what;
    DWORD error;
    int err;
    int code;  // ErrorCodeForErrno in the context of a folder being written
  } rows[] = {
      {"disk full", ERROR_DISK_FULL, ENOSPC, 61},
      {"disk full (a handle's)", ERROR_HANDLE_DISK_FULL, ENOSPC, 61},
      {"quota used up", 1295, EDQUOT, 61},
      {"access denied", ERROR_ACCESS_DENIED, EACCES, 75},
      {"write protected", ERROR_WRITE_PROTECT, EROFS, 70},
      {"a file another program holds open", ERROR_SHARING_VIOLATION, ETXTBSY, 70},
      {"a locked region", ERROR_LOCK_VIOLATION, ETXTBSY, 70},
      {"file not found", ERROR_FILE_NOT_FOUND, ENOENT, 76},
      {"path not found", ERROR_PATH_NOT_FOUND, ENOENT, 76},
      {"no such drive", ERROR_INVALID_DRIVE, ENOENT, 76},
      {"a file named as a folder", ERROR_DIRECTORY, ENOTDIR, 76},
      {"drive not ready", ERROR_NOT_READY, ENOMEDIUM, 71},
      {"no medium", ERROR_NO_MEDIA_IN_DRIVE, ENOMEDIUM, 71},
      {"too many open files", ERROR_TOO_MANY_OPEN_FILES, EMFILE, 67},
      {"a name Windows cannot hold", ERROR_INVALID_NAME, EILSEQ, 64},
      {"name too long", ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG, 64},
      {"a root folder that takes no more entries", ERROR_CANNOT_MAKE, EMFILE, 67},
      {"file exists", ERROR_FILE_EXISTS, EEXIST, 57},
      {"a read fault", ERROR_READ_FAULT, EIO, 57},
      {"a lost network name", ERROR_NETNAME_DELETED, EIO, 57},
      {"anything else", ERROR_GEN_FAILURE, EIO, 57},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ErrnoFromWin32(row.error), row.err);
    // Starts from the errno the row expects, not from the one just returned, so a mistake in the
    // first mapping does not show up as a second failure here.
    EXPECT_EQ(static_cast<int>(ErrorCodeForErrno(row.err, ErrnoContext::kDirectory)), row.code);
  }
}

TEST(WindowsPath, NamesAsWindowsTakesThem) {
  // Forward slashes become backslashes; the drive letter keeps its case, as the next line shows.
  EXPECT_EQ(WindowsPath("C:/elm/433.elm"), L"C:\\elm\\433.elm");
  EXPECT_EQ(WindowsPath("c:\\astro/astorb.dat"), L"c:\\astro\\astorb.dat");
  // The literal is split because a hex escape takes every hex digit that follows it: unsplit, the
  // c of "cher" would be read as part of the escape.
  EXPECT_EQ(WindowsPath("C:/B\x81" "cher"), L"C:\\B\u00fccher");  // code page 850
  // A path that already has the long-path prefix gets its slashes turned and no second prefix.
  EXPECT_EQ(WindowsPath("//?/C:/x"), L"\\\\?\\C:\\x");
  // Too long for a plain path: the long-path form of the full path.
  const std::string deep = "C:/" + std::string(300, 'a') + "/433.elm";
  // The path has 3 + 300 + 8 = 311 characters, above the 260 of MAX_PATH, so the prefix is added.
  // Only text is converted here; nothing of that name has to exist.
  EXPECT_EQ(WindowsPath(deep), L"\\\\?\\C:\\" + std::wstring(300, L'a') + L"\\433.elm");
}

// The way back from WindowsPath: UTF-16 names become code page 850 with forward slashes. Full
// paths come out in the //?/ form whatever prefix they had.
TEST(ProgramPath, FullPathsStartWithASlash) {
  EXPECT_EQ(ProgramPath(L"C:\\data\\Quimbel.ini"), "//?/C:/data/Quimbel.ini");
  EXPECT_EQ(ProgramPath(L"\\??\\D:\\elm"), "//?/D:/elm");  // a link's NT form
  // The two leading backslashes of a share are replaced by //?/UNC/, the long-path spelling of a
  // network name.
  EXPECT_EQ(ProgramPath(L"\\\\server\\share\\a"), "//?/UNC/server/share/a");
  EXPECT_EQ(ProgramPath(L"\\\\?\\C:\\x"), "//?/C:/x");
  EXPECT_EQ(ProgramPath(L"B\u00fccher"), "B\x81" "cher");  // relative stays relative
  // Cyrillic letters have no place in code page 850. The result is no path at all, not one with
  // substitute characters, which could name a different file.
  EXPECT_EQ(ProgramPath(L"C:\\\u0418\u0432\u0430\u043d"), std::nullopt);
}

// ------------------------------------------------------------ on a folder

int OpenResult(FileSystem& fs, int (FileSystem::*open)(const char*, FileHandle*, FileInfo*),
               const std::string& path) {
  // Opens the path with the given member function, closes it again and passes on the result: 0 or
  // a negative errno. One helper thus serves the opens that share this signature.
  FileHandle handle = kNoFile;
  FileInfo info;
  const int result = (fs.*open)(path.c_str(), &handle, &info);
  // Only a successful open gives a handle to close. One left open could get in the way of later
  // calls on the same file.
  if (result == 0) fs.Close(handle);
  return result;
}

// On success the new, empty file stays in the folder; only its handle is closed.
int CreateResult(FileSystem& fs, const std::string& path) {
  FileHandle handle = kNoFile;
  const int result = fs.CreateNew(path.c_str(), 0666, &handle);
  if (result == 0) fs.Close(handle);
  return result;
}

// Another program's handle on the file: sharing reading alone.
struct HeldOpen {
  // The share mode says what others may do while this handle is open, so the default refuses
  // writers and deleters. The file must exist already; a failed open leaves INVALID_HANDLE_VALUE,
  // which the test has to check for.
  explicit HeldOpen(const std::string& path, DWORD share = FILE_SHARE_READ)
      : handle(CreateFileW(WindowsPath(path).c_str(), GENERIC_READ, share, nullptr,
                           OPEN_EXISTING, 0, nullptr)) {}
  // Closing at the end of the scope is what frees the file, so the braces around a HeldOpen decide
  // how long it counts as in use.
  ~HeldOpen() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  HANDLE handle;
};

TEST(WindowsFileSystem, ReportsFailuresAsNegativeErrno) {
  ScopedTempDir dir;
  dir.WriteFile("file", "12345");
  dir.MakeDirectory("sub");
  HostFileSystem fs;
  // Pointers to members of FileSystem, the type OpenResult takes.
  const auto read = &FileSystem::OpenToRead;
  const auto rewrite = &FileSystem::OpenToRewrite;
  const auto compare = &FileSystem::OpenToCompare;
  struct Row {
    const char* what;
    // Filled while the table is being built: the calls run in row order, before the first check is
    // made.
    int result;
    // The errno values that are accepted. Some rows have two, since a path below a file, for
    // instance, may be reported as missing or as not a folder.
    std::vector<int> expected;
  } rows[] = {
      {"read a missing file", OpenResult(fs, read, dir.HostPath("missing")), {-ENOENT}},
      {"read below a file", OpenResult(fs, read, dir.HostPath("file/x")), {-ENOENT, -ENOTDIR}},
      {"read a folder", OpenResult(fs, read, dir.HostPath("sub")), {-EISDIR}},
      {"read a device: refused", OpenResult(fs, read, "NUL"), {-EPERM}},
      {"compare a missing file", OpenResult(fs, compare, dir.HostPath("missing")), {-ENOENT}},
      {"compare a folder", OpenResult(fs, compare, dir.HostPath("sub")), {-EISDIR}},
      {"rewrite a missing file", OpenResult(fs, rewrite, dir.HostPath("missing")), {-ENOENT}},
      {"rewrite a folder", OpenResult(fs, rewrite, dir.HostPath("sub")), {-EISDIR}},
      {"create over a file", CreateResult(fs, dir.HostPath("file")), {-EEXIST}},
      {"create over a folder", CreateResult(fs, dir.HostPath("sub")), {-EEXIST, -EACCES}},
      {"create in a missing folder", CreateResult(fs, dir.HostPath("missing/x")), {-ENOENT}},
      {"create a name Windows cannot hold", CreateResult(fs, dir.HostPath("a<b")),
       {-EILSEQ}},
      {"remove a missing name", fs.Remove(dir.HostPath("missing").c_str()), {-ENOENT}},
      {"rename a missing name",
       fs.Rename(dir.HostPath("missing").c_str(), dir.HostPath("x").c_str()), {-ENOENT}},
      {"list a missing folder",
       fs.ListDirectory(dir.HostPath("missing").c_str(), [](std::string_view, EntryKind) {}),
       {-ENOENT}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The container is the list of accepted values and the element sought in it is the result.
    EXPECT_THAT(row.expected, testing::Contains(row.result));
  }
  // The refused calls must have changed nothing: the file that was to be created over keeps its
  // text, and the failed rename has not made its new name.
  EXPECT_EQ(dir.ReadFile("file"), "12345");
  EXPECT_FALSE(dir.Exists("x"));
}

TEST(WindowsFileSystem, WritesReadsTruncatesAndKeepsReadOnly) {
  ScopedTempDir dir;
  HostFileSystem fs;
  const std::string path = dir.HostPath("f.elm");
  FileHandle file = kNoFile;
  ASSERT_EQ(fs.CreateNew(path.c_str(), 0666, &file), 0);
  // The content goes from "hello world" to "HELLO world" with the write at offset 0, then to
  // "HELLO wo" when it is cut to 8 bytes.
  EXPECT_EQ(fs.Write(file, "hello world", 11), 11);
  EXPECT_EQ(fs.WriteAt(file, "HELLO", 5, 0), 5);
  EXPECT_EQ(fs.Truncate(file, 8), 0);
  EXPECT_EQ(fs.Close(file), 0);
  EXPECT_EQ(dir.ReadFile("f.elm"), "HELLO wo");

  FileInfo info;
  ASSERT_EQ(fs.OpenToRead(path.c_str(), &file, &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  EXPECT_EQ(info.size, 8);
  EXPECT_EQ(info.links, 1u);
  char bytes[16] = {};
  // Asks for 16 bytes at offset 6 of an 8-byte file, so only 2 are left to return. A short count
  // is no error.
  EXPECT_EQ(fs.ReadAt(file, bytes, sizeof bytes, 6), 2);
  EXPECT_EQ(std::string(bytes, 2), "wo");
  EXPECT_EQ(fs.ReadAt(file, bytes, sizeof bytes, 8), 0);  // at the end
  // Beyond the end the answer is also 0 bytes, not an errno.
  EXPECT_EQ(fs.ReadAt(file, bytes, sizeof bytes, 100), 0);
  // Reads at offsets leave the position alone, as pread does.
  EXPECT_EQ(fs.Read(file, bytes, 3), 3);
  EXPECT_EQ(std::string(bytes, 3), "HEL");
  EXPECT_EQ(fs.Close(file), 0);

  // The write bits only: none of them is a read-only file, 0444 when it
  // is described (and what a replacement carries over).
  ASSERT_EQ(fs.OpenToRewrite(path.c_str(), &file, &info), 0);
  EXPECT_EQ(info.permissions, 0666u);
  EXPECT_EQ(fs.WriteAt(file, "h", 1, 0), 1);
  // The WriteAt before it left the position at 0, so this J replaces the h just written: "HELLO
  // wo", "hELLO wo", "JELLO wo".
  EXPECT_EQ(fs.Write(file, "J", 1), 1);  // where the position was: the start
  // Set through the open handle, and seen below by name once the file is closed.
  EXPECT_EQ(fs.SetPermissions(file, 0444), 0);
  EXPECT_EQ(fs.Close(file), 0);
  EXPECT_EQ(dir.ReadFile("f.elm"), "JELLO wo");
  ASSERT_EQ(fs.Info(path.c_str(), &info), 0);
  EXPECT_EQ(info.permissions, 0444u);
  // DeleteFileW refuses a read-only file, so the attribute is cleared to let the temporary folder
  // be removed.
  SetFileAttributesW(WindowsPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);

  // A new file asked for without write bits is read-only from the start.
  ASSERT_EQ(fs.CreateNew(dir.HostPath("ro").c_str(), 0444, &file), 0);
  // Read-only applies to later opens. The handle that created the file can still write to it, so a
  // file can be filled after being made read-only.
  EXPECT_EQ(fs.Write(file, "x", 1), 1);
  EXPECT_EQ(fs.Close(file), 0);
  ASSERT_EQ(fs.Info(dir.HostPath("ro").c_str(), &info), 0);
  EXPECT_EQ(info.permissions, 0444u);
  SetFileAttributesW(WindowsPath(dir.HostPath("ro")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFileSystem, RenameReplacesAndAFileInUseIsRefused) {
  ScopedTempDir dir;
  dir.WriteFile("433.elm", "old");
  dir.WriteFile(".vantrel-1-1.tmp", "new");
  HostFileSystem fs;
  const std::string target = dir.HostPath("433.elm");
  const std::string temporary = dir.HostPath(".vantrel-1-1.tmp");
  {
    // A reader that shares reading alone: no rewriting in place, no
    // replacing, no removing; the file keeps what it holds.
    HeldOpen reader(target);
    // Without the reader's handle nothing would hold the file and the refusals below would not be
    // tested.
    ASSERT_NE(reader.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenResult(fs, &FileSystem::OpenToRewrite, target), -ETXTBSY);
    // The errno has to be ETXTBSY and not EACCES: the table of the first test gives 70 for a file
    // in use and 75 for denied access.
    EXPECT_EQ(fs.Rename(temporary.c_str(), target.c_str()), -ETXTBSY);
    EXPECT_EQ(fs.Remove(target.c_str()), -ETXTBSY);
  }
  {
    // One that shares writing too, but not deleting: rewritten in place it
    // can be, replaced it cannot.
    HeldOpen reader(target, FILE_SHARE_READ | FILE_SHARE_WRITE);
    // Opens and closes without writing. The "old" read back afterwards shows that OpenToRewrite
    // does not empty the file.
    EXPECT_EQ(OpenResult(fs, &FileSystem::OpenToRewrite, target), 0);
    EXPECT_EQ(fs.Rename(temporary.c_str(), target.c_str()), -ETXTBSY);
  }
  EXPECT_EQ(dir.ReadFile("433.elm"), "old");
  // Once nobody holds it, the temporary takes the name in one step.
  EXPECT_EQ(fs.Rename(temporary.c_str(), target.c_str()), 0);
  EXPECT_EQ(dir.ReadFile("433.elm"), "new");
  EXPECT_FALSE(dir.Exists(".vantrel-1-1.tmp"));
  // With no handle left on it, the same Remove that was refused above goes through.
  EXPECT_EQ(fs.Remove(target.c_str()), 0);
  EXPECT_FALSE(dir.Exists("433.elm"));
}

TEST(WindowsFileSystem, ListingInTheProgramsCodePage) {
  ScopedTempDir dir;
  dir.WriteFile("a.txt", "12345");
  dir.MakeDirectory("sub");
  for (const wchar_t* name : {L"B\u00fccher.txt", L"\u0418\u0432\u0430\u043d.txt"}) {
    // Made with Win32 directly, because the Cyrillic name cannot be spelled in the code page that
    // the program's own paths use.
    const HANDLE made = CreateFileW((WindowsPath(dir.Path()) + L"\\" + name).c_str(),
                                    GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    // The file was opened with share mode 0, so it must be closed before others can open it.
    CloseHandle(made);
  }
  HostFileSystem fs;
  std::vector<std::string> names;
  std::vector<EntryKind> kinds;
  ASSERT_EQ(fs.ListDirectory(dir.Path().c_str(),
                             [&](std::string_view name, EntryKind kind) {
                               names.emplace_back(name);
                               kinds.push_back(kind);
                             }),
            0);
  // The Cyrillic name cannot be written in code page 850: never meant.
  EXPECT_THAT(names, testing::UnorderedElementsAre("a.txt", "sub", "B\x81" "cher.txt"));
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(kinds[i], names[i] == "sub" ? EntryKind::kDirectory : EntryKind::kRegular);
  }
  FileInfo info;
  // A name in the form the listing gives it must work when handed back as part of a path.
  ASSERT_EQ(fs.Info((dir.Path() + "/B\x81" "cher.txt").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  ASSERT_EQ(fs.Info(dir.HostPath("sub").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kDirectory);
  SpaceInfo space;
  EXPECT_EQ(fs.FreeSpace(dir.Path().c_str(), &space), 0);
  EXPECT_GT(space.free_blocks, 0u);
  EXPECT_GE(space.block_size, 512u);
  EXPECT_EQ(space.free_inodes, 0u);  // not counted
  // Tells the caller that the 0 above means "unknown", not that there is no room for another file.
  EXPECT_FALSE(space.inodes_known);
}

// A folder's lock leaves nothing in the folder. A mutex is its thread's
// (the same thread may take it again), so the second take is another
// thread's, as another run's would be; the lock goes with UnlockFolder.
// A byte-range lock on an open file is refused to a second handle.
TEST(WindowsFileSystem, LocksAFolderAndAnOpenFile) {
  ScopedTempDir dir;
  HostFileSystem fs;
  const std::string folder = dir.HostPath("elm");
  ASSERT_EQ(fs.MakeDirectory(folder.c_str()), 0);
  FileHandle lock = kNoFile;
  ProcessNumber holder = -1;
  ASSERT_EQ(fs.LockFolder(folder.c_str(), &lock, &holder), 0);
  // Tries the lock from a new thread and returns what LockFolder gave. The join comes before the
  // return, so the result is complete when it is read.
  const auto other_thread_takes = [&] {
    int taken = 0;
    std::thread([&] {
      FileHandle second = kNoFile;
      ProcessNumber ignored = 0;
      taken = fs.LockFolder(folder.c_str(), &second, &ignored);
      // A mutex can be released only by the thread that owns it, so this has to happen before the
      // thread ends.
      if (taken == 0) fs.UnlockFolder(second);
    }).join();
    return taken;
  };
  EXPECT_EQ(other_thread_takes(), -EWOULDBLOCK);
  // Spelled otherwise, the same folder.
  std::string other_spelling = folder;
  for (char& c : other_spelling) c = c == '/' ? '\\' : c;
  int entries = 0;
  // Counted while the lock is held, to show that it is not kept as a file in the folder.
  fs.ListDirectory(folder.c_str(), [&](std::string_view, EntryKind) { ++entries; });
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(fs.UnlockFolder(lock), 0);
  EXPECT_EQ(other_thread_takes(), 0);
  // Locked with backslashes, then tried by the other thread with the first spelling. The refusal
  // shows that both spellings lead to one lock.
  ASSERT_EQ(fs.LockFolder(other_spelling.c_str(), &lock, &holder), 0);
  EXPECT_EQ(other_thread_takes(), -EWOULDBLOCK);
  EXPECT_EQ(fs.UnlockFolder(lock), 0);
  dir.WriteFile("file", "x");
  // A folder lock is for folders: an existing file is refused with its own errno.
  EXPECT_EQ(fs.LockFolder(dir.HostPath("file").c_str(), &lock, &holder), -ENOTDIR);

  FileHandle a = kNoFile, b = kNoFile;
  FileInfo info;
  ASSERT_EQ(fs.OpenToRead(dir.HostPath("file").c_str(), &a, &info), 0);
  ASSERT_EQ(fs.OpenToRead(dir.HostPath("file").c_str(), &b, &info), 0);
  EXPECT_EQ(fs.LockOpenFile(a, &holder), 0);
  // Both handles belong to this same thread, yet the second is refused: unlike the mutex, a
  // byte-range lock belongs to the handle that took it.
  EXPECT_EQ(fs.LockOpenFile(b, &holder), -EWOULDBLOCK);
  // Closing the handle is what gives up the lock here; no separate unlock is called.
  fs.Close(a);
  EXPECT_EQ(fs.LockOpenFile(b, &holder), 0);
  fs.Close(b);
}

TEST(WindowsFileSystem, HardAndSymbolicLinks) {
  ScopedTempDir dir;
  dir.WriteFile("a.txt", "12345");
  HostFileSystem fs;
  const std::wstring folder = WindowsPath(dir.Path());
  // Gives a.txt a second name for the same content, which raises its link count to 2.
  ASSERT_TRUE(CreateHardLinkW((folder + L"\\hard").c_str(), (folder + L"\\a.txt").c_str(),
                              nullptr));
  FileInfo info;
  FileHandle file = kNoFile;
  ASSERT_EQ(fs.OpenToRewrite(dir.HostPath("a.txt").c_str(), &file, &info), 0);
  EXPECT_EQ(info.links, 2u);  // a snapshot's other name: not to be written in place
  fs.Close(file);
  std::string target;
  // A hard link is an ordinary file under another name, so there is no target to read.
  EXPECT_EQ(fs.ReadLink(dir.HostPath("a.txt").c_str(), &target), -EINVAL);

  // Wine's CreateSymbolicLinkW says yes and makes nothing.
  if (!CreateSymbolicLinkW((folder + L"\\link").c_str(), L"a.txt",
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      GetFileAttributesW((folder + L"\\link").c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Skips only what follows; the hard link checks above have already run.
    GTEST_SKIP() << "this Windows makes no symbolic links here (error " << GetLastError() << ")";
  }
  ASSERT_EQ(fs.LinkInfo(dir.HostPath("link").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kSymbolicLink);
  // LinkInfo describes the link itself, while Info follows it: regular, with the 5 bytes of a.txt.
  ASSERT_EQ(fs.Info(dir.HostPath("link").c_str(), &info), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  EXPECT_EQ(info.size, 5);
  // Rewriting and comparing refuse a link, whereas reading goes through it to the file.
  EXPECT_EQ(OpenResult(fs, &FileSystem::OpenToRewrite, dir.HostPath("link")), -ELOOP);
  EXPECT_EQ(OpenResult(fs, &FileSystem::OpenToCompare, dir.HostPath("link")), -ELOOP);
  EXPECT_EQ(OpenResult(fs, &FileSystem::OpenToRead, dir.HostPath("link")), 0);
  // The link's own name counts as taken, so CreateNew does not go on to its target.
  EXPECT_EQ(CreateResult(fs, dir.HostPath("link")), -EEXIST);
  ASSERT_EQ(fs.ReadLink(dir.HostPath("link").c_str(), &target), 0);
  // The target is returned as it was stored. Being relative, it gets no //?/ prefix.
  EXPECT_EQ(target, "a.txt");
}

TEST(WindowsFileSystem, ReportsFoldersAndOneFileUnderTwoNames) {
  ScopedTempDir dir;
  dir.WriteFile("old", "old text");
  dir.MakeDirectory("sub");
  HostFileSystem fs;
  const std::wstring folder = WindowsPath(dir.Path());
  // "résumé.txt": 0x82 is é in code page 850.
  const std::string report = dir.HostPath("r\x82sum\x82.txt");
  struct Row {
    const char* what;
    std::string path;
    int expected;
  } rows[] = {
      {"a missing file: made", report, 0},
      {"a file: kept until the caller empties it", dir.HostPath("old"), 0},
      {"a device", "NUL", 0},
      {"a folder", dir.HostPath("sub"), -EISDIR},
      {"in a missing folder", dir.HostPath("missing/x"), -ENOENT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FileHandle file = kNoFile;
    FileInfo opened;
    ASSERT_EQ(fs.OpenToReport(row.path.c_str(), &file, &opened), row.expected);
    // A refused open gave no handle, so there is nothing to write or close.
    if (row.expected != 0) continue;
    if (opened.kind == EntryKind::kRegular) {
      FileInfo named;
      ASSERT_EQ(fs.Info(row.path.c_str(), &named), 0);
      // The identity taken from the open handle must match the one found by name, so a caller can
      // tell whether its report is also one of its other files.
      EXPECT_TRUE(SameIdentity(opened.identity, named.identity));
      // OpenToReport leaves old content in place. Without this step, 6 bytes written over "old
      // text" would leave "reportxt".
      EXPECT_EQ(fs.Truncate(file, 0), 0);
    } else {
      // With no known identity, a device cannot be compared with a file.
      EXPECT_FALSE(opened.identity.known);  // NUL is a device
    }
    EXPECT_EQ(fs.Write(file, "report", 6), 6);
    EXPECT_EQ(fs.Close(file), 0);
  }
  EXPECT_EQ(dir.ReadFile("old"), "report");
  FileInfo info;
  ASSERT_EQ(fs.Info(report.c_str(), &info), 0);
  EXPECT_EQ(info.size, 6);
  // Looks the file up by its UTF-16 name, to show that byte 0x82 was stored as é and not as some
  // other character.
  EXPECT_NE(GetFileAttributesW((folder + L"\\r\u00e9sum\u00e9.txt").c_str()),
            INVALID_FILE_ATTRIBUTES);

  const std::string made = dir.HostPath("\x82l\x82ments");
  EXPECT_EQ(fs.MakeDirectory(made.c_str()), 0);
  const DWORD attributes = GetFileAttributesW((folder + L"\\\u00e9l\u00e9ments").c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // A taken name gives EEXIST whether a folder or, as in the next line, a file has it.
  EXPECT_EQ(fs.MakeDirectory(made.c_str()), -EEXIST);
  EXPECT_EQ(fs.MakeDirectory(dir.HostPath("old").c_str()), -EEXIST);
  // Only the last part of a path is made; missing parents are not.
  EXPECT_EQ(fs.MakeDirectory(dir.HostPath("missing/x").c_str()), -ENOENT);

  ASSERT_TRUE(CreateHardLinkW((folder + L"\\hard").c_str(), (folder + L"\\old").c_str(),
                              nullptr));
  struct Same {
    const char* what;
    std::string second;
    // What Info must return for the second path. The first path is always "old", which exists.
    int result;
    bool same;
  } pairs[] = {
      {"the same name", dir.HostPath("old"), 0, true},
      {"in another case", dir.HostPath("OLD"), 0, true},
      {"another spelling", dir.HostPath("sub/../old"), 0, true},
      {"a hard link", dir.HostPath("hard"), 0, true},
      {"another file", report, 0, false},
      {"a folder", dir.HostPath("sub"), 0, false},
      {"a missing file", dir.HostPath("missing"), -ENOENT, false},
  };
  for (const Same& pair : pairs) {
    SCOPED_TRACE(pair.what);
    // Starts as the wrong answer, so a pair that was never compared cannot pass by chance.
    bool same = !pair.same;
    // By the identity Info gives (volume and file index), as the command
    // line tells its files apart.
    FileInfo a, b;
    int result = fs.Info(dir.HostPath("old").c_str(), &a);
    if (result == 0) result = fs.Info(pair.second.c_str(), &b);
    if (result == 0) same = SameIdentity(a.identity, b.identity);
    EXPECT_EQ(result, pair.result);
    // When one file is missing there is no identity to compare, and the starting value of same
    // means nothing.
    if (pair.result == 0) {
      EXPECT_EQ(same, pair.same);
    }
  }
}

TEST(WindowsFileSystem, ProcessesOfTemporaryFiles) {
  HostFileSystem fs;
  EXPECT_EQ(fs.ProcessId(), static_cast<ProcessNumber>(GetCurrentProcessId()));
  EXPECT_TRUE(fs.ProcessIsRunning(fs.ProcessId()));
  // Zero and negative numbers must count as not running, although 0 is the id Windows gives its
  // idle process.
  EXPECT_FALSE(fs.ProcessIsRunning(0));
  EXPECT_FALSE(fs.ProcessIsRunning(-5));
  // A large number that still fits a signed 32-bit integer, taken to belong to no process while
  // the test runs.
  EXPECT_FALSE(fs.ProcessIsRunning(0x7ffffff0));
}

}  // namespace
