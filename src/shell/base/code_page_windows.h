// The program's bytes on Windows are code page 850, one byte per character,
// as on the PCs its texts were written for: typed keys, the screen and the
// names given to the file system all go through these two routines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code page's number, as the console and MultiByteToWideChar take it.
constexpr unsigned kProgramCodePage = 850;

// Bytes below 32 and 127 are the control characters of the same value.
wchar_t Utf16FromCp850(std::uint8_t byte);
// nullopt for a character the code page lacks (the euro sign, Cyrillic).
std::optional<std::uint8_t> Cp850FromUtf16(wchar_t c);

std::wstring Utf16FromCp850(std::string_view bytes);
// nullopt when a character of `text` is not in the code page.
std::optional<std::string> Cp850FromUtf16(std::wstring_view text);
