// The lock of the cache folder that one update at a time holds: a lock the
// system keeps on the open file `update.lock` (flock on POSIX, LockFileEx
// on Windows) and lets go when its holder ends, however it ends. What the
// file holds never decides: the number of the holder in it is only for a
// waiting run's message. One implementation per platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/convert_seams.h"
#include "shell/files/file_system.h"

// What stands at the lock's name that cannot be a lock file of ours.
enum class NotALock : std::uint8_t { kSymbolicLink, kFolder, kFifo, kOtherKind };
// Words that follow the name in a message: "is a FIFO".
const char* NotALockText(NotALock what);

struct LockTry {
  enum class Result : std::uint8_t { kTaken, kBusy, kNotALock, kFailed } result = Result::kFailed;
  ProcessNumber holder = 0;  // kBusy: the number the holder wrote; 0 when none yet
  NotALock what = NotALock::kOtherKind;  // kNotALock
  int error = 0;  // kFailed: the errno of opening or making the file

  static LockTry Taken() { return {Result::kTaken, 0, NotALock::kOtherKind, 0}; }
  static LockTry Busy(ProcessNumber holder) {
    return {Result::kBusy, holder, NotALock::kOtherKind, 0};
  }
  static LockTry Refused(NotALock what) { return {Result::kNotALock, 0, what, 0}; }
  static LockTry Failed(int error) { return {Result::kFailed, 0, NotALock::kOtherKind, error}; }
};

class UpdateLock {
 public:
  UpdateLock() = default;
  ~UpdateLock() { Release(); }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

  // Takes the lock of the file at `path`, made when missing, and writes
  // `process` into it: kTaken; kBusy while another holds it. Nothing is
  // waited for, followed or written when the name is no file that could be
  // ours (kNotALock: a symbolic link, a folder, a FIFO, a device). A file
  // with other hard links is never written: once its lock is known free,
  // this name of it is removed and the lock file made afresh.
  LockTry TryTake(const std::string& path, ProcessNumber process);

  // Removes the file and lets the lock go; nothing when it is not held.
  void Release();

  bool Held() const { return handle_ != kNoHandle; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
  std::string path_;
};

// Takes the cache folder's lock at `path` for this process, waiting up to
// `wait_seconds` for another update to let it go (looking again every
// tenth of a second through `seams.pause`). False when a stop was asked
// meanwhile. Throws CommandStop: 75 "another update is running (process
// N, <path>); try again later" once the wait is over, 73 for what cannot
// be a lock file (a link, a folder, a FIFO), 73 or, for a full disk, 74
// when the file cannot be made.
bool TakeUpdateLock(UpdateLock& lock, const std::string& path, ConvertSeams& seams,
                    double wait_seconds);

// The process number at the start of a lock file's text: "4242\n" -> 4242;
// 0 for anything else ("", "12x", "-1", text).
ProcessNumber LockHolderNumber(std::string_view text);
