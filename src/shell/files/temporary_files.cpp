/*
 * Builds the names of temporary files and reads them back: TemporaryFileWriter strips the prefix
 * and suffix that TemporaryFileName put on, then takes the two numbers off the front in turn.
 */
#include "shell/files/temporary_files.h"

#include <algorithm>
#include <optional>

#include "textconv/whole_number.h"

namespace {

constexpr std::string_view kPrefix = ".vantrel-";
constexpr std::string_view kSuffix = ".tmp";

// The digits at the start of `text` (at most 18, so that they fit), taken
// off it; false when there are none.
bool TakeNumber(std::string_view& text, ProcessNumber& value) {
  // The search gives npos when `text` is digits to its end, as the second number should be; the
  // minimum turns that into the full length.
  const std::size_t length = std::min(text.find_first_not_of("0123456789"), text.size());
  if (length > 18) return false;
  const std::optional<ProcessNumber> number = WholeNumber<ProcessNumber>(text.substr(0, length));
  if (!number) return false;
  value = *number;
  text.remove_prefix(length);
  return true;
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
  // Anything left over rejects the name: "12-3x" between prefix and suffix gives 0.
  if (!TakeNumber(name, number) || !name.empty()) return 0;
  return process;
}
