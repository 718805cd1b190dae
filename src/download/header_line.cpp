/*
 * Splits a field line at its first colon and matches the lowercased name against the few kept; a
 * status line resets the head, so lines must come in arrival order.
 */
#include "download/header_line.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "textconv/text_ops.h"
#include "textconv/whole_number.h"

namespace {

std::string Lowered(std::string_view text) {
  std::string out(text);
  // The cast keeps bytes from 0x80 up from reaching tolower as negative values, which is
  // undefined.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void ReadHeaderLine(std::string_view line, HttpHead& head) {
  if (line.starts_with("HTTP/")) {
    head = HttpHead{};
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      // A space ending the line is fine: substr accepts a start equal to the size, and the empty
      // text gives 0.
      head.status = WholeNumber<int>(line.substr(space + 1, 3)).value_or(0);
    }
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string name = Lowered(line.substr(0, colon));
  std::string value(Trim(line.substr(colon + 1), " \t\r\n"));
  if (name == "etag") head.etag = value;
  if (name == "last-modified") head.last_modified = value;
  if (name == "content-range") head.content_range = value;
  if (name == "location") head.location = value;
  if (name == "retry-after") head.retry_after = value;
  if (name == "date") head.date = value;
  if (name == "content-length") {
    if (const auto length = WholeNumber<std::int64_t>(value); length && *length >= 0) {
      head.content_length = length;
    }
  }
}
