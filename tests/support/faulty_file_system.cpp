/*
 * Counts file-system calls by kind and makes chosen ones fail, handing the others to the wrapped
 * file system. Tests arm faults as absolute call counts. Each counted override asks Next once for
 * a verdict: zero passes the call on, a negative errno becomes the result, and a positive number
 * shortens a write. The mutex guards the counts and the fault list only within Next and the arming
 * methods, so the real calls run outside it and may overlap between threads.
 */
#include "faulty_file_system.h"

#include <algorithm>

void FaultyFileSystem::FailNth(FsCall call, int nth, int err) {
  // Calls takes the same non-recursive mutex, so it has to finish before the lock below; the other
  // way round would deadlock. With 3 calls already counted, nth = 2 arms call 5.
  const int at = Calls(call) + nth;
  std::lock_guard lock(mutex_);
  faults_.push_back({call, at, err, 0});
}

void FaultyFileSystem::ShortWriteNth(FsCall call, int nth, size_t bytes, int err) {
  // With 2 writes counted, nth = 1 and bytes = 10, write 3 is cut to 10 bytes and write 4 fails
  // with err. A bytes of 0 makes Next treat the entry as a plain failure at write 3.
  const int at = Calls(call) + nth;
  std::lock_guard lock(mutex_);
  faults_.push_back({call, at, err, bytes});
}

long FaultyFileSystem::Next(FsCall call) {
  std::lock_guard lock(mutex_);
  // Failed and shortened calls count too, so later faults keep their positions. Counts only grow,
  // so a fault stays in the list after firing but cannot match again.
  int count = ++counts_[static_cast<size_t>(call)];
  // Faults are tried in the order they were armed; the first that matches this count decides.
  for (const Fault& fault : faults_) {
    if (fault.call != call) continue;
    if (fault.short_bytes > 0) {
      if (count == fault.at) return static_cast<long>(fault.short_bytes);
      if (count == fault.at + 1) return -fault.err;
    } else if (count == fault.at) {
      return -fault.err;
    }
  }
  return 0;
}

int FaultyFileSystem::OpenToRead(const char* path, FileHandle* handle, FileInfo* info) {
  long fault = Next(FsCall::kOpenToRead);
  // On a fault neither handle nor info is written.
  return fault < 0 ? static_cast<int>(fault) : real_.OpenToRead(path, handle, info);
}

int FaultyFileSystem::OpenToCompare(const char* path, FileHandle* handle, FileInfo* info) {
  // Runs before Next, so outside the mutex: a thread held in the watcher does not block calls from
  // other threads, and its own call is not counted yet. Paths whose call then fails are reported
  // as well.
  if (watch_) watch_(path);
  long fault = Next(FsCall::kOpenToCompare);
  return fault < 0 ? static_cast<int>(fault) : real_.OpenToCompare(path, handle, info);
}

std::int64_t FaultyFileSystem::Read(FileHandle handle, void* buffer, std::size_t size) {
  long fault = Next(FsCall::kRead);
  return fault < 0 ? fault : real_.Read(handle, buffer, size);
}

std::int64_t FaultyFileSystem::ReadAt(FileHandle handle, void* buffer, std::size_t size,
                                      FileSize offset) {
  long fault = Next(FsCall::kReadAt);
  return fault < 0 ? fault : real_.ReadAt(handle, buffer, size, offset);
}

int FaultyFileSystem::CreateNew(const char* path, Permissions permissions, FileHandle* handle) {
  if (watch_) watch_(path);
  long fault = Next(FsCall::kCreateNew);
  return fault < 0 ? static_cast<int>(fault) : real_.CreateNew(path, permissions, handle);
}

int FaultyFileSystem::OpenToRewrite(const char* path, FileHandle* handle, FileInfo* info) {
  if (watch_) watch_(path);
  long fault = Next(FsCall::kOpenToRewrite);
  return fault < 0 ? static_cast<int>(fault) : real_.OpenToRewrite(path, handle, info);
}

int FaultyFileSystem::OpenToReport(const char* path, FileHandle* handle, FileInfo* info) {
  long fault = Next(FsCall::kOpenToReport);
  return fault < 0 ? static_cast<int>(fault) : real_.OpenToReport(path, handle, info);
}

std::int64_t FaultyFileSystem::Write(FileHandle handle, const void* data, std::size_t size) {
  long fault = Next(FsCall::kWrite);
  if (fault < 0) return fault;
  // Only ever shrinks the request: a limit of 10 cuts 100 bytes to 10 but leaves a 4-byte write
  // whole. The caller learns of the cut from the count the real write returns.
  if (fault > 0 && static_cast<size_t>(fault) < size) size = static_cast<size_t>(fault);
  return real_.Write(handle, data, size);
}

std::int64_t FaultyFileSystem::WriteAt(FileHandle handle, const void* data, std::size_t size,
                                       FileSize offset) {
  long fault = Next(FsCall::kWriteAt);
  if (fault < 0) return fault;
  if (fault > 0 && static_cast<size_t>(fault) < size) size = static_cast<size_t>(fault);
  return real_.WriteAt(handle, data, size, offset);
}

int FaultyFileSystem::Truncate(FileHandle handle, FileSize size) {
  long fault = Next(FsCall::kTruncate);
  return fault < 0 ? static_cast<int>(fault) : real_.Truncate(handle, size);
}

int FaultyFileSystem::SetPermissions(FileHandle handle, Permissions permissions) {
  long fault = Next(FsCall::kSetPermissions);
  return fault < 0 ? static_cast<int>(fault) : real_.SetPermissions(handle, permissions);
}

int FaultyFileSystem::Close(FileHandle handle) {
  long fault = Next(FsCall::kClose);
  // The real close runs even when a fault is due, so a simulated failure leaks no handle; only the
  // result is replaced.
  int result = real_.Close(handle);
  return fault < 0 ? static_cast<int>(fault) : result;
}

int FaultyFileSystem::Info(const char* path, FileInfo* info) {
  long fault = Next(FsCall::kInfo);
  return fault < 0 ? static_cast<int>(fault) : real_.Info(path, info);
}

int FaultyFileSystem::LinkInfo(const char* path, FileInfo* info) {
  if (watch_) watch_(path);
  long fault = Next(FsCall::kLinkInfo);
  return fault < 0 ? static_cast<int>(fault) : real_.LinkInfo(path, info);
}

int FaultyFileSystem::ReadLink(const char* path, std::string* target) {
  long fault = Next(FsCall::kReadLink);
  return fault < 0 ? static_cast<int>(fault) : real_.ReadLink(path, target);
}

int FaultyFileSystem::Rename(const char* from, const char* to) {
  long fault = Next(FsCall::kRename);
  return fault < 0 ? static_cast<int>(fault) : real_.Rename(from, to);
}

int FaultyFileSystem::Remove(const char* path) {
  long fault = Next(FsCall::kRemove);
  return fault < 0 ? static_cast<int>(fault) : real_.Remove(path);
}

int FaultyFileSystem::MakeDirectory(const char* path) {
  long fault = Next(FsCall::kMakeDirectory);
  return fault < 0 ? static_cast<int>(fault) : real_.MakeDirectory(path);
}

int FaultyFileSystem::ListDirectory(
    const char* path, const std::function<void(std::string_view name, EntryKind kind)>& each) {
  long fault = Next(FsCall::kListDirectory);
  // A fault returns before any entry is passed to the callback.
  return fault < 0 ? static_cast<int>(fault) : real_.ListDirectory(path, each);
}

int FaultyFileSystem::FreeSpace(const char* path, SpaceInfo* info) {
  long fault = Next(FsCall::kFreeSpace);
  if (fault < 0) return static_cast<int>(fault);
  // An armed fault wins over the pretended space, and the call is counted in either case.
  if (space_) {
    *info = *space_;
    return 0;
  }
  return real_.FreeSpace(path, info);
}

int FaultyFileSystem::SyncFileSystem(const char* path) {
  long fault = Next(FsCall::kSyncFileSystem);
  return fault < 0 ? static_cast<int>(fault) : real_.SyncFileSystem(path);
}

bool FaultyFileSystem::ProcessIsRunning(ProcessNumber process) {
  // Not counted and not open to faults. The list can only turn the answer to true; a process
  // missing from it gets the real answer.
  return std::find(running_.begin(), running_.end(), process) != running_.end() ||
         real_.ProcessIsRunning(process);
}

int FaultyFileSystem::LockOpenFile(FileHandle handle, ProcessNumber* holder) {
  long fault = Next(FsCall::kLockOpenFile);
  // The real call that would report the holder is skipped, so it is cleared here to keep the
  // caller from reading a stale number.
  if (fault < 0) *holder = 0;
  return fault < 0 ? static_cast<int>(fault) : real_.LockOpenFile(handle, holder);
}

int FaultyFileSystem::LockFolder(const char* path, FileHandle* handle, ProcessNumber* holder) {
  long fault = Next(FsCall::kLockFolder);
  if (fault < 0) *holder = 0;
  return fault < 0 ? static_cast<int>(fault) : real_.LockFolder(path, handle, holder);
}

int FaultyFileSystem::UnlockFolder(FileHandle handle) {
  long fault = Next(FsCall::kUnlockFolder);
  const int result = real_.UnlockFolder(handle);  // let go of all the same
  return fault < 0 ? static_cast<int>(fault) : result;
}
