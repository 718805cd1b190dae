#include "faulty_file_system.h"

void FaultyFileSystem::FailNth(FsCall call, int nth, int err) {
  faults_.push_back({call, Calls(call) + nth, err, 0});
}

void FaultyFileSystem::ShortWriteNth(FsCall call, int nth, size_t bytes, int err) {
  faults_.push_back({call, Calls(call) + nth, err, bytes});
}

long FaultyFileSystem::Next(FsCall call) {
  int count = ++counts_[static_cast<size_t>(call)];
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

int FaultyFileSystem::Open(const char* path, int flags, mode_t mode) {
  long fault = Next(FsCall::kOpen);
  return fault < 0 ? static_cast<int>(fault) : real_.Open(path, flags, mode);
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, size_t size) {
  long fault = Next(FsCall::kRead);
  return fault < 0 ? fault : real_.Read(fd, buffer, size);
}

ssize_t FaultyFileSystem::Pread(int fd, void* buffer, size_t size, off_t offset) {
  long fault = Next(FsCall::kPread);
  return fault < 0 ? fault : real_.Pread(fd, buffer, size, offset);
}

ssize_t FaultyFileSystem::Write(int fd, const void* data, size_t size) {
  long fault = Next(FsCall::kWrite);
  if (fault < 0) return fault;
  if (fault > 0 && static_cast<size_t>(fault) < size) size = static_cast<size_t>(fault);
  return real_.Write(fd, data, size);
}

ssize_t FaultyFileSystem::Pwrite(int fd, const void* data, size_t size, off_t offset) {
  long fault = Next(FsCall::kPwrite);
  if (fault < 0) return fault;
  if (fault > 0 && static_cast<size_t>(fault) < size) size = static_cast<size_t>(fault);
  return real_.Pwrite(fd, data, size, offset);
}

int FaultyFileSystem::Ftruncate(int fd, off_t size) {
  long fault = Next(FsCall::kFtruncate);
  return fault < 0 ? static_cast<int>(fault) : real_.Ftruncate(fd, size);
}

int FaultyFileSystem::Fchmod(int fd, mode_t mode) {
  long fault = Next(FsCall::kFchmod);
  return fault < 0 ? static_cast<int>(fault) : real_.Fchmod(fd, mode);
}

int FaultyFileSystem::Fstat(int fd, FileInfo* info) {
  long fault = Next(FsCall::kFstat);
  return fault < 0 ? static_cast<int>(fault) : real_.Fstat(fd, info);
}

int FaultyFileSystem::Close(int fd) {
  long fault = Next(FsCall::kClose);
  int result = real_.Close(fd);
  return fault < 0 ? static_cast<int>(fault) : result;
}

int FaultyFileSystem::Stat(const char* path, FileInfo* info) {
  long fault = Next(FsCall::kStat);
  return fault < 0 ? static_cast<int>(fault) : real_.Stat(path, info);
}

int FaultyFileSystem::Rename(const char* from, const char* to) {
  long fault = Next(FsCall::kRename);
  return fault < 0 ? static_cast<int>(fault) : real_.Rename(from, to);
}

int FaultyFileSystem::Unlink(const char* path) {
  long fault = Next(FsCall::kUnlink);
  return fault < 0 ? static_cast<int>(fault) : real_.Unlink(path);
}

int FaultyFileSystem::ListDirectory(
    const char* path, const std::function<void(std::string_view name, EntryKind kind)>& each) {
  long fault = Next(FsCall::kListDirectory);
  return fault < 0 ? static_cast<int>(fault) : real_.ListDirectory(path, each);
}

int FaultyFileSystem::FreeSpace(const char* path, SpaceInfo* info) {
  long fault = Next(FsCall::kFreeSpace);
  return fault < 0 ? static_cast<int>(fault) : real_.FreeSpace(path, info);
}
