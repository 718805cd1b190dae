// The lock a run holds on the folder it writes, over FileSystem::LockFolder:
// a value that lets go of it when it goes, and that a caller may hand to
// the run (an update holds its folder's lock from the conversion until it
// has recorded it).
#pragma once

#include <string>

#include "shell/files/file_system.h"

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // One try, never waited for: 0 when it is held now; -EWOULDBLOCK while
  // another run holds it (`holder` its process number where the system
  // tells, else 0); -errno otherwise (a folder that cannot be opened, a
  // file system that takes no locks).
  int TryTake(FileSystem& fs, const std::string& folder, ProcessNumber& holder);
  bool Held() const { return handle_ != kNoFile; }
  void Release();

 private:
  FileSystem* fs_ = nullptr;
  FileHandle handle_ = kNoFile;
};
