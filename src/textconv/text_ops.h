// Text operations: byte strings of 0 to 32767 characters, positions from 1,
// zero bytes ordinary. Each operation raises ErrorCode 5 at its edges.
#pragma once

#include <string>
#include <string_view>

constexpr int kMaxTextLength = 32767;

int TextLength(std::string_view s);
// At most n characters of s from position p: "abc",2,5 -> "bc"; "abc",4,2 -> "".
// Raises 5 when p < 1 or n < 0.
std::string Substring(std::string_view s, int p, int n);
// The first min(n, length) characters. Raises 5 when n < 0.
std::string LeadingPart(std::string_view s, int n);
// Replaces min(n, |u|, |t| - p + 1) characters of t from p by the first ones
// of u; t keeps its length. "xxxxx",4,10,"abc" -> "xxxab". Raises 5 when
// p < 1, p > |t| or n < 0.
void OverwriteInPlace(std::string& t, int p, int n, std::string_view u);
// n blanks. Raises 5 when n < 0 or n > 32767 (no text is longer).
std::string BlankText(int n);
// a + b. Raises 5 when the result would exceed 32767 characters.
std::string Concatenate(std::string_view a, std::string_view b);
// a-z to A-Z; code page 850 accented letters to their capitals.
std::string UpperCase(std::string_view s);
char UpperCaseChar(char c);
// Unsigned byte order, shorter prefix first: -1, 0 or +1.
int CompareText(std::string_view a, std::string_view b);
// Code of the first character, 0-255. Raises 5 for an empty text.
int FirstCharCode(std::string_view s);
