// The folder lock's value: taken once, let go once.
#include "shell/files/folder_lock.h"

#include <utility>

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fs_(other.fs_), handle_(std::exchange(other.handle_, kNoFile)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    // Lets go of this object's own lock first, since overwriting `handle_` would leave nothing to
    // unlock it by.
    Release();
    fs_ = other.fs_;
    handle_ = std::exchange(other.handle_, kNoFile);
  }
  return *this;
}

int FolderLock::TryTake(FileSystem& fs, const std::string& folder, ProcessNumber& holder) {
  holder = 0;
  // A lock already held counts as taken, without another call to the file system.
  if (Held()) return 0;
  FileHandle handle = kNoFile;
  const int taken = fs.LockFolder(folder.c_str(), &handle, &holder);
  if (taken < 0) return taken;
  fs_ = &fs;
  handle_ = handle;
  return 0;
}

void FolderLock::Release() {
  if (!Held()) return;
  // `handle_` is emptied before the call, so a second Release, such as the destructor's, does
  // nothing.
  fs_->UnlockFolder(std::exchange(handle_, kNoFile));
}
