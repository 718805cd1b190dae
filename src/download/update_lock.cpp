// What both platforms' locks share: reading the holder's number.
#include "download/update_lock.h"

ProcessNumber LockHolderNumber(std::string_view text) {
  ProcessNumber number = 0;
  std::size_t digits = 0;
  while (digits < text.size() && digits < 18 && text[digits] >= '0' && text[digits] <= '9') {
    number = number * 10 + (text[digits] - '0');
    ++digits;
  }
  const bool ended = digits == text.size() || text[digits] == '\n' || text[digits] == '\r';
  return digits > 0 && ended ? number : 0;
}
