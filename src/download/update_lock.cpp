// What both platforms' locks share: reading the holder's number.
#include "download/update_lock.h"

#include "textconv/whole_number.h"

ProcessNumber LockHolderNumber(std::string_view text) {
  const auto number = WholeNumber<ProcessNumber>(text.substr(0, text.find_first_of("\r\n")));
  return number && *number > 0 ? *number : 0;
}
