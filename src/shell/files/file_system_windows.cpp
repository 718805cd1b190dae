// The FileSystem of Windows: CreateFileW and its kin on UTF-16 names made
// from the program's code page 850 bytes, Win32 errors reported as the
// errno values the file layer maps to ErrorCodes (one table, below).
#include "shell/files/file_system_windows.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "shell/base/code_page_windows.h"
#include "shell/base/signals.h"
#include "shell/base/stream_io.h"
#include "shell/files/file_system.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a file being written shares: others may read it and rename or delete
// its name (as on Linux), but not write it at the same time.
constexpr DWORD kShareWhileWriting = FILE_SHARE_READ | FILE_SHARE_DELETE;
// Beyond this a full path needs the long-path prefix (MAX_PATH less the
// room Windows keeps for its own additions).
constexpr size_t kPlainPathLimit = MAX_PATH - 12;
constexpr DWORD kLargestTransfer = 1u << 30;
// The Windows SDK's ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// Handle 0, standard input's descriptor on POSIX, is standard input here
// too: no file Windows opens gets that value.
HANDLE HandleOf(FileHandle handle) {
  if (handle == 0) return GetStdHandle(STD_INPUT_HANDLE);
  return reinterpret_cast<HANDLE>(handle);
}
FileHandle FileHandleOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

int Failure() { return -ErrnoFromWin32(GetLastError()); }

DWORD Transfer(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, kLargestTransfer));
}

// The symbolic-link form of a reparse point's data (the DDK's
// REPARSE_DATA_BUFFER, the part that links use).
struct SymbolicLinkData {
  ULONG tag;
  USHORT data_length;
  USHORT reserved;
  USHORT substitute_offset;
  USHORT substitute_length;
  USHORT print_offset;
  USHORT print_length;
  ULONG flags;
  WCHAR names[1];
};

DWORD ReparseTag(HANDLE handle, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return 0;
  return tag.ReparseTag;
}

// Read-only files are what POSIX calls 0444; folders can always be entered.
Permissions PermissionsOf(DWORD attributes) {
  const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return read_only ? 0555 : 0777;
  return read_only ? 0444 : 0666;
}

// `link_itself`: the handle was opened on a link rather than through it.
int Describe(HANDLE handle, FileInfo* info, bool link_itself) {
  if (const DWORD type = GetFileType(handle); type != FILE_TYPE_DISK) {
    *info = FileInfo{};
    info->kind = EntryKind::kOther;  // a device: NUL, CON, COM1, a pipe
    info->other = type == FILE_TYPE_PIPE ? OtherKind::kFifo : OtherKind::kDevice;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION about{};
  if (!GetFileInformationByHandle(handle, &about)) return Failure();
  const DWORD attributes = about.dwFileAttributes;
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->kind = directory ? EntryKind::kDirectory : EntryKind::kRegular;
  if (link_itself && ReparseTag(handle, attributes) == IO_REPARSE_TAG_SYMLINK) {
    info->kind = EntryKind::kSymbolicLink;
  }
  info->size = static_cast<FileSize>((static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) |
                                     about.nFileSizeLow);
  info->permissions = PermissionsOf(attributes);
  info->links = about.nNumberOfLinks;
  info->identity = {about.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow,
                    true};
  info->modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(about.ftLastWriteTime.dwHighDateTime) << 32) |
      about.ftLastWriteTime.dwLowDateTime);
  return 0;
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An open that Windows refuses for a folder says "access denied".
int OpenFailure(const std::wstring& path) {
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED && IsDirectory(path)) return -EISDIR;
  return -ErrnoFromWin32(error);
}

// Metadata only: such an open never conflicts with another program's
// sharing mode. Folders need FILE_FLAG_BACKUP_SEMANTICS to be opened.
HANDLE OpenForInfo(const std::wstring& path, bool link_itself) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (link_itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags,
                     nullptr);
}

int InfoOf(const char* path, FileInfo* info, bool link_itself) {
  const std::wstring wide = WindowsPath(path);
  const HANDLE handle = OpenForInfo(wide, link_itself);
  if (handle == INVALID_HANDLE_VALUE) return Failure();
  const int result = Describe(handle, info, link_itself);
  CloseHandle(handle);
  return result;
}

// Keeps the handle only for a regular file; `info` describes it.
int KeepRegular(HANDLE handle, FileInfo* info, bool link_itself, FileHandle* kept) {
  int result = Describe(handle, info, link_itself);
  if (result == 0) {
    if (info->kind == EntryKind::kSymbolicLink) {
      result = -ELOOP;
    } else if (info->kind == EntryKind::kDirectory) {
      result = -EISDIR;
    } else if (info->kind != EntryKind::kRegular) {
      result = -EPERM;
    }
  }
  if (result < 0) {
    CloseHandle(handle);
    return result;
  }
  *kept = FileHandleOf(handle);
  return 0;
}

OVERLAPPED At(FileSize offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

// A read or write at an offset leaves the file's position where it was, as
// pread and pwrite do: Windows moves it past what the call moved.
class KeptPosition {
 public:
  explicit KeptPosition(HANDLE file) : file_(file) {
    kept_ = SetFilePointerEx(file_, LARGE_INTEGER{}, &position_, FILE_CURRENT) != 0;
  }
  ~KeptPosition() {
    if (kept_) SetFilePointerEx(file_, position_, nullptr, FILE_BEGIN);
  }
  KeptPosition(const KeptPosition&) = delete;
  KeptPosition& operator=(const KeptPosition&) = delete;

 private:
  HANDLE file_;
  LARGE_INTEGER position_{};
  bool kept_ = false;
};

std::int64_t ReadResult(BOOL ok, DWORD count) {
  if (ok) return count;
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
  return -ErrnoFromWin32(error);
}

std::wstring ReplacedSeparators(std::wstring text, wchar_t from, wchar_t to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

}  // namespace

int ErrnoFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DELETE_PENDING:  // as good as gone
      return ENOENT;
    case ERROR_DIRECTORY:  // a file where a folder was named
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
      return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
      return EPERM;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_SHARING_VIOLATION:  // another program has the file open
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return ETXTBSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_CANNOT_MAKE:  // a folder that takes no more entries (a FAT root)
      return EMFILE;
    case kErrorDiskQuotaExceeded:
      return EDQUOT;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
      return ENOMEDIUM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_NAME:  // characters such as < > | " in a name
    case ERROR_BAD_PATHNAME:
      return EILSEQ;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_CANT_RESOLVE_FILENAME:  // too many links on the way
      return ELOOP;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_A_REPARSE_POINT:
      return EINVAL;
    case ERROR_NOT_SUPPORTED:
      return ENOTSUP;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_OPERATION_ABORTED:
      return EINTR;
    default:  // read and write faults, a lost network, a failing device
      return EIO;
  }
}

std::wstring WindowsPath(std::string_view path) {
  std::wstring wide = ReplacedSeparators(Utf16FromCp850(path), L'/', L'\\');
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.size() < kPlainPathLimit) return wide;
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::optional<std::string> ProgramPath(std::wstring_view windows_path) {
  std::wstring path(windows_path);
  if (path.rfind(L"\\??\\", 0) == 0) path.replace(0, 4, L"\\\\?\\");  // the NT form of a link
  if (path.rfind(L"\\\\?\\", 0) != 0) {
    if (path.rfind(L"\\\\", 0) == 0) {
      path = L"\\\\?\\UNC\\" + path.substr(2);
    } else if (path.size() >= 2 && path[1] == L':') {
      path = L"\\\\?\\" + path;
    }
  }
  return Cp850FromUtf16(ReplacedSeparators(path, L'\\', L'/'));
}

namespace {

// The name itself when it is a symbolic link or a junction, so that
// nothing goes through one; INVALID_HANDLE_VALUE with the error kept.
HANDLE OpenNameItself(const std::wstring& wide, DWORD access, DWORD share) {
  HANDLE file = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION about{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &about)) {
    const DWORD tag = ReparseTag(file, about.dwFileAttributes);
    if (tag != 0 && tag != IO_REPARSE_TAG_SYMLINK && tag != IO_REPARSE_TAG_MOUNT_POINT) {
      // Another kind of reparse point (a cloud or deduplicated file) is
      // the file itself: reached through its own driver.
      CloseHandle(file);
      file = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
  }
  return file;
}

}  // namespace

int HostFileSystem::OpenToRead(const char* path, FileHandle* handle, FileInfo* info) {
  const std::wstring wide = WindowsPath(path);
  // Others may go on writing, renaming or deleting it, as on Linux.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OpenFailure(wide);
  return KeepRegular(file, info, false, handle);
}

int HostFileSystem::OpenToCompare(const char* path, FileHandle* handle, FileInfo* info) {
  const std::wstring wide = WindowsPath(path);
  const HANDLE file = OpenNameItself(wide, GENERIC_READ, kShareAll);
  if (file == INVALID_HANDLE_VALUE) return OpenFailure(wide);
  return KeepRegular(file, info, true, handle);
}

std::int64_t HostFileSystem::Read(FileHandle handle, void* buffer, std::size_t size) {
  const HANDLE file = HandleOf(handle);
  if (GetFileType(file) == FILE_TYPE_PIPE) {
    // A pipe that sends nothing must not hold the program past a
    // termination event: read as the redirected console reads one.
    for (;;) {
      size_t count = 0;
      switch (ReadStream(reinterpret_cast<StreamHandle>(file), true, static_cast<char*>(buffer),
                         size, count)) {
        case StreamRead::kBytes: return static_cast<std::int64_t>(count);
        case StreamRead::kEnded: return 0;
        case StreamRead::kNothingYet:
          if (PendingTerminationSignal() != 0) return -EINTR;
          break;
      }
    }
  }
  DWORD count = 0;
  const BOOL ok = ReadFile(file, buffer, Transfer(size), &count, nullptr);
  return ReadResult(ok, count);
}

std::int64_t HostFileSystem::ReadAt(FileHandle handle, void* buffer, std::size_t size,
                                    FileSize offset) {
  const KeptPosition kept(HandleOf(handle));
  OVERLAPPED at = At(offset);
  DWORD count = 0;
  const BOOL ok = ReadFile(HandleOf(handle), buffer, Transfer(size), &count, &at);
  return ReadResult(ok, count);
}

int HostFileSystem::CreateNew(const char* path, Permissions permissions, FileHandle* handle) {
  const std::wstring wide = WindowsPath(path);
  const DWORD attributes = (permissions & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  // CREATE_NEW fails for any name that is taken, a link included, and
  // never follows one.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                  kShareWhileWriting, nullptr, CREATE_NEW, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) return OpenFailure(wide);
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);  // a device's name (NUL, CON): taken
    return -EEXIST;
  }
  *handle = FileHandleOf(file);
  return 0;
}

int HostFileSystem::OpenToRewrite(const char* path, FileHandle* handle, FileInfo* info) {
  const std::wstring wide = WindowsPath(path);
  const HANDLE file =
      OpenNameItself(wide, GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareWhileWriting);
  if (file == INVALID_HANDLE_VALUE) return OpenFailure(wide);
  return KeepRegular(file, info, true, handle);
}

int HostFileSystem::OpenToReport(const char* path, FileHandle* handle, FileInfo* info) {
  const std::wstring wide = WindowsPath(path);
  // As the C library's "w" and the shell's `>` open it, but not emptied:
  // through a link, a device (NUL, CON) taken as it is, a read-only file
  // refused.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                  kShareWhileWriting, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return OpenFailure(wide);
  const int result = Describe(file, info, false);
  if (result < 0) {
    CloseHandle(file);
    return result;
  }
  *handle = FileHandleOf(file);
  return 0;
}

std::int64_t HostFileSystem::Write(FileHandle handle, const void* data, std::size_t size) {
  DWORD count = 0;
  if (!WriteFile(HandleOf(handle), data, Transfer(size), &count, nullptr)) return Failure();
  return count;
}

std::int64_t HostFileSystem::WriteAt(FileHandle handle, const void* data, std::size_t size,
                                     FileSize offset) {
  const KeptPosition kept(HandleOf(handle));
  OVERLAPPED at = At(offset);
  DWORD count = 0;
  if (!WriteFile(HandleOf(handle), data, Transfer(size), &count, &at)) return Failure();
  return count;
}

int HostFileSystem::Truncate(FileHandle handle, FileSize size) {
  LARGE_INTEGER end;
  end.QuadPart = size;
  if (!SetFilePointerEx(HandleOf(handle), end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(HandleOf(handle))) {
    return Failure();
  }
  return 0;
}

// Only the write bits mean something here: none of them is a read-only file.
int HostFileSystem::SetPermissions(FileHandle handle, Permissions permissions) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(HandleOf(handle), FileBasicInfo, &basic, sizeof basic)) {
    return Failure();
  }
  DWORD attributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
  if (permissions & 0222) {
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  } else {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  if (attributes == basic.FileAttributes) return 0;
  basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(HandleOf(handle), FileBasicInfo, &basic, sizeof basic)) {
    return Failure();
  }
  return 0;
}

int HostFileSystem::Close(FileHandle handle) {
  return CloseHandle(HandleOf(handle)) ? 0 : Failure();
}

int HostFileSystem::Info(const char* path, FileInfo* info) { return InfoOf(path, info, false); }

int HostFileSystem::LinkInfo(const char* path, FileInfo* info) { return InfoOf(path, info, true); }

int HostFileSystem::ReadLink(const char* path, std::string* target) {
  const HANDLE link = OpenForInfo(WindowsPath(path), true);
  if (link == INVALID_HANDLE_VALUE) return Failure();
  alignas(ULONG) char data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD length = 0;
  const BOOL ok = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof data,
                                  &length, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(link);
  if (!ok) return error == ERROR_NOT_A_REPARSE_POINT ? -EINVAL : -ErrnoFromWin32(error);
  const auto* symlink = reinterpret_cast<const SymbolicLinkData*>(data);
  if (length < offsetof(SymbolicLinkData, names) || symlink->tag != IO_REPARSE_TAG_SYMLINK) {
    return -EINVAL;  // a junction or another reparse point: not a file's link
  }
  const WCHAR* names = symlink->names;
  std::wstring_view text(names + symlink->print_offset / sizeof(WCHAR),
                         symlink->print_length / sizeof(WCHAR));
  if (text.empty()) {
    text = std::wstring_view(names + symlink->substitute_offset / sizeof(WCHAR),
                             symlink->substitute_length / sizeof(WCHAR));
  }
  std::optional<std::string> program_text;
  if (symlink->flags & SYMLINK_FLAG_RELATIVE) {
    program_text = Cp850FromUtf16(ReplacedSeparators(std::wstring(text), L'\\', L'/'));
  } else {
    program_text = ProgramPath(text);
  }
  if (!program_text) return -EILSEQ;  // a target this program cannot name
  *target = std::move(*program_text);
  return 0;
}

int HostFileSystem::Rename(const char* from, const char* to) {
  const std::wstring wide_to = WindowsPath(to);
  if (MoveFileExW(WindowsPath(from).c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED) {
    // A target that another program holds open cannot be replaced either;
    // Windows says only "access denied" for it.
    const HANDLE target = CreateFileW(wide_to.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                      nullptr);
    if (target != INVALID_HANDLE_VALUE) {
      CloseHandle(target);
    } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
      return -ETXTBSY;
    }
  }
  return -ErrnoFromWin32(error);
}

int HostFileSystem::Remove(const char* path) {
  return DeleteFileW(WindowsPath(path).c_str()) ? 0 : Failure();
}

int HostFileSystem::MakeDirectory(const char* path) {
  return CreateDirectoryW(WindowsPath(path).c_str(), nullptr) ? 0 : Failure();
}

int HostFileSystem::ListDirectory(
    const char* path, const std::function<void(std::string_view name, EntryKind kind)>& each) {
  std::wstring pattern = WindowsPath(path);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty drive root has not even "." and "..".
    return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : Failure();
  }
  int result = 0;
  do {
    const std::wstring_view wide_name = entry.cFileName;
    if (wide_name == L"." || wide_name == L"..") continue;
    // A name with a character outside the code page cannot be written by
    // the program, so it can never be the one meant.
    const std::optional<std::string> name = Cp850FromUtf16(wide_name);
    if (!name) continue;
    EntryKind kind = EntryKind::kRegular;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      kind = EntryKind::kUnknown;  // a link: Info tells what it points to
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      kind = EntryKind::kDirectory;
    }
    each(*name, kind);
  } while (FindNextFileW(search, &entry));
  if (GetLastError() != ERROR_NO_MORE_FILES) result = Failure();
  FindClose(search);
  return result;
}

// Windows counts no entries (inodes): none are known to be free, so that a
// full disk is never taken for a full folder; a folder that takes no more
// entries says so with an error of its own (ERROR_CANNOT_MAKE).
int HostFileSystem::FreeSpace(const char* path, SpaceInfo* info) {
  const std::wstring wide = WindowsPath(path);
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) return Failure();
  // The cluster is what a small file takes. GetDiskFreeSpaceW wants the
  // volume's root, and says nothing useful of a volume above 2 TB but its
  // cluster size, which is all that is taken from it.
  unsigned long long cluster = 4096;
  wchar_t volume[MAX_PATH + 1];
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
  if (GetVolumePathNameW(wide.c_str(), volume, MAX_PATH + 1) &&
      GetDiskFreeSpaceW(volume, &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                        &clusters) &&
      sectors_per_cluster != 0 && bytes_per_sector != 0) {
    cluster = static_cast<unsigned long long>(sectors_per_cluster) * bytes_per_sector;
  }
  info->block_size = cluster;
  info->free_blocks = available.QuadPart / cluster;
  info->free_inodes = 0;
  info->inodes_known = false;
  return 0;
}

// Windows flushes a whole volume only for an administrator; for anyone
// else this fails with EACCES and what was written stays in the cache
// until Windows writes it out (within seconds).
int HostFileSystem::SyncFileSystem(const char* path) {
  const std::wstring wide = WindowsPath(path);
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return Failure();
  wchar_t volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(wide.c_str(), volume, MAX_PATH + 1)) return Failure();
  std::wstring device(volume);
  while (!device.empty() && device.back() == L'\\') device.pop_back();
  if (device.size() == 2 && device[1] == L':') device = L"\\\\.\\" + device;
  const HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failure();
  const int result = FlushFileBuffers(handle) ? 0 : Failure();
  CloseHandle(handle);
  return result;
}

int HostFileSystem::LockOpenFile(FileHandle handle, ProcessNumber* holder) {
  *holder = 0;  // Windows does not say who holds a lock
  OVERLAPPED at{};
  if (LockFileEx(HandleOf(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                 MAXDWORD, MAXDWORD, &at)) {
    return 0;
  }
  const DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? -EWOULDBLOCK : Failure();
}

// Windows locks no folder: LockFileEx takes byte ranges of a file's data,
// which a folder has none of, and a share mode that shuts a second run out
// of the folder would shut out its listing, and the rename that replaces a
// file in it, as well. So the lock is a named mutex, one per folder by its
// identity (the volume's serial number and the folder's file index, never
// its spelling), in the Global namespace that every session sees (a
// scheduled task and a user's run are in two). The system lets go of it
// when its holder ends, however it ends (the next owner finds it
// abandoned, and takes it). The handle is the mutex's.
int HostFileSystem::LockFolder(const char* path, FileHandle* handle, ProcessNumber* holder) {
  *holder = 0;
  const HANDLE folder =
      CreateFileW(WindowsPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return Failure();
  BY_HANDLE_FILE_INFORMATION about{};
  const bool known = GetFileInformationByHandle(folder, &about) != 0;
  const int failure = known ? 0 : Failure();
  CloseHandle(folder);
  if (!known) return failure;
  if ((about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return -ENOTDIR;
  wchar_t name[80];
  swprintf(name, sizeof name / sizeof name[0], L"Global\\vantrel-folder-%08lx-%08lx%08lx",
           static_cast<unsigned long>(about.dwVolumeSerialNumber),
           static_cast<unsigned long>(about.nFileIndexHigh),
           static_cast<unsigned long>(about.nFileIndexLow));
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  // Another user's run made it: that user holds it, or may.
  if (mutex == nullptr) return GetLastError() == ERROR_ACCESS_DENIED ? -EWOULDBLOCK : Failure();
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    *handle = FileHandleOf(mutex);
    return 0;
  }
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? -EWOULDBLOCK : -EIO;
}

// A mutex is the thread's that took it: it is given back before its handle
// goes, or the next run would wait until this thread ends.
int HostFileSystem::UnlockFolder(FileHandle handle) {
  const HANDLE mutex = HandleOf(handle);
  const bool released = ReleaseMutex(mutex) != 0;
  const int failure = released ? 0 : Failure();
  CloseHandle(mutex);
  return failure;
}

ProcessNumber HostFileSystem::ProcessId() { return GetCurrentProcessId(); }

bool HostFileSystem::ProcessIsRunning(ProcessNumber process) {
  if (process <= 0 || process > 0xffffffffll) return false;
  const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                    static_cast<DWORD>(process));
  if (handle == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // another user's
  const bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
  CloseHandle(handle);
  return running;
}
