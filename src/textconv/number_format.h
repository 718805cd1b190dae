// Number formatting: the DigitString every text starts from, pictures, the
// general form and the console's number text. Pure apart from the
// CountrySettings passed in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textconv/country_settings.h"
#include "textconv/error_code.h"

// |value| = 0.d1d2...dN x 10^exponent, 1 to 16 digits, no trailing zeros.
struct DigitString {
  int sign = 0;                    // -1, 0 (zero of either sign) or +1
  std::array<char, 16> digits{};   // '0'..'9'; digits[0] != '0' unless zero
  int count = 1;                   // N
  int exponent = 0;                // E
  bool operator==(const DigitString&) const = default;
};

// The exact binary value rounded to 16 significant digits by the scaled
// threshold rule (rounds up from about 0.5001828 of the 16th digit's unit).
// 433 -> "433" E=3; 0.0484 -> "484" E=-1; 0 -> "0" E=0. A value that is
// not finite gives the zero digits with the value's sign (callers check).
DigitString MakeDigitString(double value);

// A number picture read once: the places on either side of the point and
// the two sections the writer walks, each holding only digit placeholders
// and literal characters. The sections view the picture's own text, which
// must outlive them (a literal does).
struct NumberPicture {
  std::string_view integer_section;   // before the point; all of it without one
  std::string_view fraction_section;  // after the point
  bool has_point = false;
  int integer_places = 0;   // I
  int fraction_places = 0;  // Fr
};

// Reads a number picture (not a date/time one, not the empty general form).
// A constant picture is read at compile time: one this program does not
// offer then fails the build. Raises 5 for what it does not offer:
// sections, grouping and scaling, percent, exponent marks, quotes, escapes,
// a second point, or a picture without any digit placeholder.
//   "#####.#" -> I 5, Fr 1; "0.#######" -> I 1, Fr 7; "##########" -> I 10, no point
constexpr NumberPicture ParseNumberPicture(std::string_view picture) {
  NumberPicture p;
  p.integer_section = picture;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    if (c == '#' || c == '0') {
      ++(p.has_point ? p.fraction_places : p.integer_places);
    } else if (c == '.') {
      if (p.has_point) Raise(ErrorCode::kIllegalFunctionCall);
      p.has_point = true;
      p.integer_section = picture.substr(0, i);
      p.fraction_section = picture.substr(i + 1);
    } else if (c == ';' || c == ',' || c == '%' || c == '"' || c == '\\' || c == '\'' ||
               c == '*' || c == '_' || c == '@' || c == '!' || c == '&' || c == '<' ||
               c == '>') {
      Raise(ErrorCode::kIllegalFunctionCall);
    } else if ((c == 'E' || c == 'e') && i + 1 < picture.size() &&
               (picture[i + 1] == '+' || picture[i + 1] == '-')) {
      Raise(ErrorCode::kIllegalFunctionCall);
    }
  }
  if (p.integer_places + p.fraction_places == 0) Raise(ErrorCode::kIllegalFunctionCall);
  return p;
}

// Through a picture ("##.########"), or the general form when the picture is
// empty; a date/time picture goes to FormatDateTime. A single is widened
// exactly first; the kind matters only for the general form (7 digits and
// "E" for single, 15 and "D" for double). Raises 5 for a picture outside
// what is supported.
//   FormatNumber(1503.34f, "#####.#") -> "1503.3"; FormatNumber(0.0, "0.#######") -> "0."
//   FormatNumber(12345678.0f, "") -> "1.234568E+7"
std::string FormatNumber(float value, std::string_view picture, const CountrySettings& country);
std::string FormatNumber(double value, std::string_view picture, const CountrySettings& country);

// The same without allocating: writes into `out`, which holds at least
// FormatNumberBufferSize(picture) bytes, and returns the length written.
// When it raises, what the buffer holds is of no meaning.
constexpr std::size_t FormatNumberBufferSize(std::string_view picture) {
  return 3 * picture.size() + 352;
}
std::size_t FormatNumberInto(char* out, float value, std::string_view picture,
                             const CountrySettings& country);
std::size_t FormatNumberInto(char* out, double value, std::string_view picture,
                             const CountrySettings& country);

// The same through a picture read already, for a picture used on every
// record: FormatNumber(x, kPicture, country) with kPicture =
// ParseNumberPicture("##.########") writes what FormatNumber(x,
// "##.########", country) writes. `out` holds at least
// FormatNumberBufferSize(picture) bytes.
constexpr std::size_t FormatNumberBufferSize(const NumberPicture& picture) {
  return FormatNumberBufferSize(std::string_view{}) +
         3 * (picture.integer_section.size() + picture.fraction_section.size() + 1);
}
std::string FormatNumber(float value, const NumberPicture& picture, const CountrySettings& country);
std::string FormatNumber(double value, const NumberPicture& picture,
                         const CountrySettings& country);
std::size_t FormatNumberInto(char* out, float value, const NumberPicture& picture,
                             const CountrySettings& country);
std::size_t FormatNumberInto(char* out, double value, const NumberPicture& picture,
                             const CountrySettings& country);

// Console form: sign position (blank or "-"), digits, "." always, exponent of
// at least two digits. 53 -> " 53"; -5 -> "-5"; 12345678.0f -> " 1.234568E+07".
std::string ConsoleNumberText(std::int16_t value);
std::string ConsoleNumberText(float value);
std::string ConsoleNumberText(double value);
