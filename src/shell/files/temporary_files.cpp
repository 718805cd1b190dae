#include "shell/files/temporary_files.h"

namespace {

constexpr std::string_view kPrefix = ".vantrel-";
constexpr std::string_view kSuffix = ".tmp";

// The digits at the start of `text` (at most 18, so that they fit), taken
// off it; false when there are none.
bool TakeNumber(std::string_view& text, ProcessNumber& value) {
  size_t length = 0;
  value = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
    if (length == 18) return false;
    value = value * 10 + (text[length] - '0');
    ++length;
  }
  text.remove_prefix(length);
  return length > 0;
}

}  // namespace

std::string TemporaryFileName(ProcessNumber process, unsigned number) {
  std::string name(kPrefix);
  name += std::to_string(process);
  name += '-';
  name += std::to_string(number);
  name += kSuffix;
  return name;
}

ProcessNumber TemporaryFileWriter(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return 0;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(kSuffix.size());
  ProcessNumber process = 0;
  ProcessNumber number = 0;
  if (!TakeNumber(name, process) || name.empty() || name.front() != '-') return 0;
  name.remove_prefix(1);
  if (!TakeNumber(name, number) || !name.empty()) return 0;
  return process;
}
