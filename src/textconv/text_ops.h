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

// For a message line: control bytes (0-31, 127) as \xNN, so that a name
// from a damaged file can neither break the line nor drive the terminal;
// everything else as it is.
//   c:\elm stays c:\elm; ESC [2J -> \x1B[2J; a line break -> \x0A
std::string EscapedControlBytes(std::string_view text);
