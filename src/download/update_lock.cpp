// What both platforms' locks share: the wait for another holder with the
// words of each outcome, and reading the holder's number.
#include "download/update_lock.h"

#include <cerrno>

#include "conversion/command_report.h"
#include "conversion/exit_status.h"

#include "textconv/whole_number.h"

// Turns the outcomes of UpdateLock::TryTake into one answer: true with the lock held, false when a
// pause was cut short, or a CommandStop with message and exit status. Only a busy lock is tried
// again, until a deadline; the holder's number serves the message alone.
ProcessNumber LockHolderNumber(std::string_view text) {
  // Both line ends are cut, "4242\n" and "4242\r\n"; with neither, find_first_of gives npos and
  // the whole text is read.
  const auto number = WholeNumber<ProcessNumber>(text.substr(0, text.find_first_of("\r\n")));
  return number && *number > 0 ? *number : 0;
}

const char* NotALockText(NotALock what) {
  switch (what) {
    case NotALock::kSymbolicLink: return "is a symbolic link";
    case NotALock::kFolder: return "is a folder";
    case NotALock::kFifo: return "is a FIFO";
    case NotALock::kOtherKind: return "is a device or another special file";
  }
  return "is not a regular file";
}

bool TakeUpdateLock(UpdateLock& lock, const std::string& path, ConvertSeams& seams,
                    double wait_seconds) {
  // Fixed once, so retries do not extend it; a wait of 0 still gets one try.
  const double until = SteadySeconds(seams.clock) + wait_seconds;
  for (;;) {
    const LockTry attempt = lock.TryTake(path, seams.file_system.ProcessId());
    switch (attempt.result) {
      case LockTry::Result::kTaken:
        return true;
      case LockTry::Result::kNotALock:
        throw CommandStop{path + " " + NotALockText(attempt.what) +
                              ", not a lock file of vantrel update; remove it for updates to run",
                          kExitCannotCreate};
      case LockTry::Result::kFailed:
        throw CommandStop{path + ": cannot take the lock: " + ErrnoWords(attempt.error),
                          attempt.error == ENOSPC || attempt.error == EDQUOT ? kExitIoError
                                                                             : kExitCannotCreate};
      case LockTry::Result::kBusy:
        // Leaves the switch, not the loop: the deadline comes next.
        break;
    }
    if (SteadySeconds(seams.clock) >= until) {
      // Holder 0 means no number could be read, and the message then names the path only.
      const std::string process =
          attempt.holder > 0 ? "process " + std::to_string(attempt.holder) + ", " : "";
      throw CommandStop{"another update is running (" + process + path + "); try again later",
                        kExitTryLater};
    }
    if (!seams.pause(0.1)) return false;
  }
}
