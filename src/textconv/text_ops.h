// Text operations: byte strings of 0 to 32767 characters, positions from 1,
// zero bytes ordinary. Each operation raises ErrorCode 5 at its edges.
#pragma once

#include <string>
#include <string_view>

constexpr int kMaxTextLength = 32767;

// At most n characters of s from position p: "abc",2,5 -> "bc"; "abc",4,2 -> "".
// Raises 5 when p < 1 or n < 0.
std::string Substring(std::string_view s, int p, int n);
// n blanks. Raises 5 when n < 0 or n > 32767 (no text is longer).
std::string BlankText(int n);
// a + b. Raises 5 when the result would exceed 32767 characters.
std::string Concatenate(std::string_view a, std::string_view b);
// a-z to A-Z; code page 850 accented letters to their capitals.
std::string UpperCase(std::string_view s);
char UpperCaseChar(char c);

// `text` without the `blanks` characters at either end:
//   "  433 \t", " \t" -> "433"; "  ", " " -> ""; "a b", " " -> "a b".
std::string_view Trim(std::string_view text, std::string_view blanks = " ");

// At most `width` characters: a longer text keeps its start and its end
// (the end one longer when they differ) around "...", so that a long
// path's file name and a progress line's time left stay in sight.
//   "vantrel: 123456789", 11 -> "vant...6789"; "abc", 2 -> ".."
std::string ElideMiddle(std::string_view text, std::size_t width);

// For a message line: control bytes (0-31, 127) as \xNN, so that a name
// from a damaged file can neither break the line nor drive the terminal;
// everything else as it is.
//   c:\elm stays c:\elm; ESC [2J -> \x1B[2J; a line break -> \x0A
std::string EscapedControlBytes(std::string_view text);

// 0-15 for a hexadecimal digit in either case; -1 for any other byte.
int HexDigitValue(char c);
