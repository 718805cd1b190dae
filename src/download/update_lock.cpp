// What both platforms' locks share: reading the holder's number, and the
// words for what cannot be a lock file.
#include "download/update_lock.h"

#include "textconv/whole_number.h"

ProcessNumber LockHolderNumber(std::string_view text) {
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
