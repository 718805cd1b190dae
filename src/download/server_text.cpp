// A server's bytes: kept only when printable, shown escaped otherwise.
#include "download/server_text.h"

#include <algorithm>

namespace {

bool Printable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7f;
}

}  // namespace

bool UsableValidator(std::string_view value) {
  return !value.empty() && std::all_of(value.begin(), value.end(), Printable);
}

std::string ShownServerText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (Printable(c)) {
      shown.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      shown.append("\\x").push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 15]);
    }
  }
  return shown;
}

std::string BodyExcerpt(std::string_view bytes) {
  std::string out;
  for (const char c : bytes.substr(0, 40)) {
    out += Printable(c) ? c : (c == '\n' || c == '\r' || c == '\t') ? ' ' : '.';
  }
  return "'" + out + (bytes.size() > 40 ? "...'" : "'");
}
