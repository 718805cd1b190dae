// The update's lock on Windows: LockFileEx on the open file, which Windows
// lets go when the handle closes, also when the process is ended. The
// range locked lies far beyond the file's bytes, so that a waiting run can
// still read the holder's number. Every open shares reading, writing and
// deleting, so that the holder can remove the name while it holds the
// lock; a run that took the lock of a file whose name was removed or
// replaced meanwhile lets it go and tries the name again.
#include <windows.h>

#include "download/update_lock.h"
#include "shell/files/file_system_windows.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The byte locked: at 4 GiB, where no lock file's text reaches.
constexpr DWORD kLockedOffsetHigh = 1;

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Nothing for a plain file; `about` from the handle opened on the name
// itself (a link is not followed).
std::optional<NotALock> Unfit(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& about) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return NotALock::kOtherKind;
  if (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return NotALock::kSymbolicLink;
  if (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return NotALock::kFolder;
  return std::nullopt;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// What the name leads to now, itself (not through a link).
bool NameInfo(const std::wstring& path, BY_HANDLE_FILE_INFORMATION* about) {
  const HANDLE look = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (look == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(look, about) != 0;
  CloseHandle(look);
  return known;
}

ProcessNumber HolderOf(HANDLE file) {
  char text[32];
  DWORD read = 0;
  OVERLAPPED at{};
  if (!ReadFile(file, text, sizeof text, &read, &at) || read == 0) return 0;
  return LockHolderNumber(std::string_view(text, read));
}

}  // namespace

LockTry UpdateLock::TryTake(const std::string& path, ProcessNumber process) {
  if (Held()) return LockTry::Taken();
  const std::wstring wide = WindowsPath(path);
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Looked at first, so that a folder or a link is told by its kind.
    BY_HANDLE_FILE_INFORMATION named{};
    if (NameInfo(wide, &named)) {
      if (named.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return LockTry::Refused(NotALock::kSymbolicLink);
      }
      if (named.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return LockTry::Refused(NotALock::kFolder);
      }
    }
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // A name its holder removed and that is not gone yet: busy for now.
      if (error == ERROR_ACCESS_DENIED && !NameInfo(wide, &named)) return LockTry::Busy(0);
      return LockTry::Failed(ErrnoFromWin32(error));
    }
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!GetFileInformationByHandle(file, &opened)) {
      const int error = ErrnoFromWin32(GetLastError());
      CloseHandle(file);
      return LockTry::Failed(error);
    }
    if (const std::optional<NotALock> what = Unfit(file, opened)) {
      CloseHandle(file);
      return LockTry::Refused(*what);
    }
    OVERLAPPED range{};
    range.OffsetHigh = kLockedOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
      const DWORD error = GetLastError();
      const LockTry busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
                               ? LockTry::Busy(HolderOf(file))
                               : LockTry::Failed(ErrnoFromWin32(error));
      CloseHandle(file);
      return busy;
    }
    // The name still leads to the file locked: else its holder removed it
    // between this run's open and its lock.
    BY_HANDLE_FILE_INFORMATION now{};
    if (!NameInfo(wide, &now) || !SameFile(now, opened)) {
      CloseHandle(file);
      continue;
    }
    if (now.nNumberOfLinks > 1) {
      // Another name shares the file: its content is not written. Nobody
      // holds its lock, so this name is let go and made afresh.
      DeleteFileW(wide.c_str());
      CloseHandle(file);
      continue;
    }
    // The number is only for a waiting run's message: a full disk here does
    // not stop the update.
    const std::string text = std::to_string(process) + "\r\n";
    DWORD written = 0;
    OVERLAPPED start{};
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(file)) {
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, &start);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    path_ = path;
    return LockTry::Taken();
  }
  return LockTry::Busy(0);
}

void UpdateLock::Release() {
  if (!Held()) return;
  DeleteFileW(WindowsPath(path_).c_str());
  CloseHandle(HandleOf(handle_));
  handle_ = kNoHandle;
}
