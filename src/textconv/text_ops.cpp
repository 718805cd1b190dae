// Text operations on byte strings with 1-based positions and their
// illegal-function-call edges; the upper-case table of code page 850.
#include "textconv/text_ops.h"

#include <array>
#include <cstdint>

#include "textconv/error_code.h"

namespace {

struct CasePair {
  std::uint8_t lower;
  std::uint8_t upper;
};

// Accented letters of code page 850 and their capitals. Three capitals are
// plain ASCII letters (y-diaeresis, and the ordinal indicators a and o).
constexpr CasePair kCodePage850Pairs[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7},
    {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4},
    {0x8B, 0xD8}, {0x8C, 0xD7}, {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2},
    {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA}, {0x97, 0xEB}, {0x98, 0x59},
    {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},
    {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
    {0xE7, 0xE8}, {0xEC, 0xED},
};

// Only bytes 128-255 are looked up in the pairs: the ASCII capitals that
// close three pairs stay themselves.
constexpr std::array<std::uint8_t, 256> MakeUpperTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<std::uint8_t>(c - 32);
  for (const CasePair& pair : kCodePage850Pairs) {
    table[pair.lower] = pair.upper;
    if (pair.upper >= 128) table[pair.upper] = pair.upper;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kUpperTable = MakeUpperTable();

}  // namespace

std::string Substring(std::string_view s, int p, int n) {
  if (p < 1 || n < 0) Raise(ErrorCode::kIllegalFunctionCall);
  const std::size_t start = static_cast<std::size_t>(p) - 1;
  if (start >= s.size()) return std::string();
  return std::string(s.substr(start, static_cast<std::size_t>(n)));
}

// A text is never longer than 32767 characters, so a longer count is as
// illegal as a negative one.
std::string BlankText(int n) {
  if (n < 0 || n > kMaxTextLength) Raise(ErrorCode::kIllegalFunctionCall);
  return std::string(static_cast<std::size_t>(n), ' ');
}

std::string Concatenate(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > static_cast<std::size_t>(kMaxTextLength)) {
    Raise(ErrorCode::kIllegalFunctionCall);
  }
  std::string result;
  result.reserve(a.size() + b.size());
  result.append(a);
  result.append(b);
  return result;
}

char UpperCaseChar(char c) {
  return static_cast<char>(kUpperTable[static_cast<unsigned char>(c)]);
}

std::string UpperCase(std::string_view s) {
  std::string result(s);
  for (char& c : result) c = UpperCaseChar(c);
  return result;
}

std::string ElideMiddle(std::string_view text, std::size_t width) {
  constexpr std::string_view kMark = "...";
  if (text.size() <= width) return std::string(text);
  if (width <= kMark.size()) return std::string(kMark.substr(0, width));
  const std::size_t tail = (width - kMark.size() + 1) / 2;
  const std::size_t head = width - kMark.size() - tail;
  std::string result(text.substr(0, head));
  result.append(kMark);
  result.append(text.substr(text.size() - tail));
  return result;
}

std::string_view Trim(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string EscapedControlBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      escaped.append("\\x").push_back(kHex[byte >> 4]);
      escaped.push_back(kHex[byte & 15]);
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
