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

// Console form: sign position (blank or "-"), digits, "." always, exponent of
// at least two digits. 53 -> " 53"; -5 -> "-5"; 12345678.0f -> " 1.234568E+07".
std::string ConsoleNumberText(std::int16_t value);
std::string ConsoleNumberText(float value);
std::string ConsoleNumberText(double value);
