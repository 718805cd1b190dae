// Code page 850 both ways, from the system's own table of it.
#include "shell/base/code_page_windows.h"

#include <windows.h>

#include <array>

namespace {

// Conversion runs through one 256-entry table, filled from the system on first use and only read
// afterwards. Byte to character is an index into it; character to byte takes ASCII as it is and
// searches the upper half, and the string versions apply these one character at a time. A single
// character without a byte makes the whole string conversion return nullopt.
struct CodePageTable {
  std::array<wchar_t, 256> wide{};
  CodePageTable() {
    char bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    if (MultiByteToWideChar(kProgramCodePage, 0, bytes, 256, wide.data(), 256) != 256) {
      // No such code page on this system: ASCII stays, the rest is unknown.
      for (size_t i = 0; i < 256; ++i) {
        wide[i] = i < 128 ? static_cast<wchar_t>(i) : L'\xfffd';
      }
    }
  }
};

const CodePageTable& Table() {
  // Built on the first call; C++ runs this initialisation once even when several threads arrive
  // together.
  static const CodePageTable table;
  return table;
}

}  // namespace

wchar_t Utf16FromCp850(std::uint8_t byte) { return Table().wide[byte]; }

std::optional<std::uint8_t> Cp850FromUtf16(wchar_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  const auto& wide = Table().wide;
  for (size_t i = 0x80; i < 256; ++i) {
    if (wide[i] == c) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::wstring Utf16FromCp850(std::string_view bytes) {
  std::wstring text(bytes.size(), L' ');
  for (size_t i = 0; i < bytes.size(); ++i) {
    text[i] = Utf16FromCp850(static_cast<std::uint8_t>(bytes[i]));
  }
  return text;
}

std::optional<std::string> Cp850FromUtf16(std::wstring_view text) {
  std::string bytes(text.size(), ' ');
  for (size_t i = 0; i < text.size(); ++i) {
    const std::optional<std::uint8_t> byte = Cp850FromUtf16(text[i]);
    if (!byte) return std::nullopt;
    bytes[i] = static_cast<char>(*byte);
  }
  return bytes;
}
