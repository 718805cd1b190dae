#include "download/header_line.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "textconv/text_ops.h"

namespace {

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void ReadHeaderLine(std::string_view line, HttpHead& head) {
  if (line.starts_with("HTTP/")) {
    head = HttpHead{};
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      head.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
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
  if (name == "content-length") {
    std::int64_t length = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, length);
    if (!value.empty() && error == std::errc() && stop == end && length >= 0) {
      head.content_length = length;
    }
  }
}
