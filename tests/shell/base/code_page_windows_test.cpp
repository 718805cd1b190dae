// Code page 850: every byte to its character and back.
#include "shell/base/code_page_windows.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage850, EveryByteRoundTrips) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const wchar_t wide = Utf16FromCp850(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(Cp850FromUtf16(wide), static_cast<std::uint8_t>(byte));
  }
  EXPECT_EQ(Utf16FromCp850(0x82), L'\u00e9');
  EXPECT_EQ(Utf16FromCp850(0x9a), L'\u00dc');
  EXPECT_EQ(Utf16FromCp850(0xc9), L'\u2554');  // a box corner
  EXPECT_EQ(Utf16FromCp850(0x1b), L'\x1b');    // controls stay controls
  EXPECT_EQ(Cp850FromUtf16(L'\u20ac'), std::nullopt);
}

TEST(CodePage850, TextsBothWays) {
  EXPECT_EQ(Utf16FromCp850(std::string_view("B\x81" "cher\\\x9a")), L"B\u00fccher\\\u00dc");
  EXPECT_EQ(Cp850FromUtf16(std::wstring_view(L"B\u00fccher")), "B\x81" "cher");
  // Cyrillic is not in it.
  EXPECT_EQ(Cp850FromUtf16(std::wstring_view(L"\u0418\u0432\u0430\u043d")), std::nullopt);
}

}  // namespace
