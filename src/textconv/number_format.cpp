// Number formatting: the DigitString by the scaled threshold rule, number
// pictures, the general form and the console text. The powers of ten are
// in powers_of_ten.cpp, the country settings in country_settings.cpp.
#include "textconv/number_format.h"

#include <cmath>
#include <cstring>

#include "textconv/arithmetic.h"
#include "textconv/decimal_digits.h"
#include "textconv/date_time.h"
#include "textconv/error_code.h"
#include "textconv/powers_of_ten.h"

namespace {

// Added to the 64-bit binary fraction before the 16 digits are cut: the cut
// then rounds up from 1 - 922 * 10^16 / 2^64 = 0.5001828 of the last unit.
constexpr unsigned kThresholdBias = 922;
constexpr std::uint64_t kTenToThe16 = 10'000'000'000'000'000ULL;

// floor(e * log10(2)) without floating point: 78913 / 2^18 is log10(2)
// to within 8e-7, which gives the same floor for every |e| <= 1100 (more
// than the binary exponents of doubles, subnormals included).
int FloorLog10Of2Power(int e) { return (e * 78913) >> 18; }

// The first 16 digits of round(y * 2^64) + bias, for 0.1 <= y < 1, as one
// integer; 10^16 when the bias carries into the units (y just below 1).
std::uint64_t SixteenDigitsOf(Extended y) {
  // y * 2^64 is exact in extended; from 2^63 on it is already whole, below
  // that the one to three bits beyond 2^-64 round to nearest.
  const Extended scaled = y * 0x1p64;
  const std::uint64_t fraction = scaled >= 0x1p63 ? static_cast<std::uint64_t>(scaled)
                                                  : static_cast<std::uint64_t>(NearestInt64(scaled));
  const unsigned __int128 biased = static_cast<unsigned __int128>(fraction) + kThresholdBias;
  if ((biased >> 64) != 0) return kTenToThe16;
  // biased < 2^64 and 10^16 < 2^54, so the product fits 128 bits.
  return static_cast<std::uint64_t>((biased * kTenToThe16) >> 64);
}

DigitString DigitsOne(int sign, int exponent) {
  DigitString result;
  result.sign = sign;
  result.digits[0] = '1';
  result.count = 1;
  result.exponent = exponent;
  return result;
}

// Working form of a digit string during rounding: count 0 means zero.
struct Digits {
  char d[16];
  int count;
  int exponent;
};

Digits WorkingDigits(const DigitString& s) {
  Digits w;
  std::memcpy(w.d, s.digits.data(), sizeof w.d);
  w.count = s.sign == 0 ? 0 : s.count;
  w.exponent = s.sign == 0 ? 0 : s.exponent;
  return w;
}

// Keeps `keep` significant digits, rounding half up on the digits (the
// second rounding: it looks only at digit keep + 1 of the 16).
void RoundDigits(Digits& w, int keep) {
  if (keep >= w.count) return;
  if (keep < 0) {
    w.count = 0;
    return;
  }
  if (keep == 0) {
    if (w.d[0] >= '5') {
      w.d[0] = '1';
      w.count = 1;
      w.exponent += 1;
    } else {
      w.count = 0;
    }
    return;
  }
  const bool up = w.d[keep] >= '5';
  w.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && w.d[i] == '9') --i;
    if (i < 0) {
      w.d[0] = '1';
      w.count = 1;
      w.exponent += 1;
      return;
    }
    w.d[i] += 1;
    w.count = i + 1;
  }
  while (w.count > 0 && w.d[w.count - 1] == '0') --w.count;
}

// --- Number pictures -------------------------------------------------------

bool IsPlaceholder(char c) { return c == '#' || c == '0'; }

// Digit i of the rounded value, counted from its first: beyond the 16
// significant digits every integer position is 0.
char DigitAt(const Digits& w, int i) { return i >= 0 && i < w.count ? w.d[i] : '0'; }

// The integer section for a value of `integer_digits` integer digits (K).
// When K < I the first I - K placeholders have no digit: "0" writes 0 there,
// "#" nothing.
char* WriteIntegerSection(char* o, const NumberPicture& picture, const Digits& w,
                          int integer_digits) {
  const int places = picture.integer_places;
  const int blank_places = places > integer_digits ? places - integer_digits : 0;
  const int extra_digits = integer_digits > places ? integer_digits - places : 0;
  int place = 0;
  for (const char c : picture.integer_section) {
    if (!IsPlaceholder(c)) {
      *o++ = c;
      continue;
    }
    if (place < blank_places) {
      if (c == '0') *o++ = '0';
    } else if (place == 0) {
      // K >= I: the digits that have no placeholder of their own stand
      // where the first one is; nothing is ever cut.
      for (int i = 0; i <= extra_digits; ++i) *o++ = DigitAt(w, i);
    } else {
      *o++ = DigitAt(w, place - blank_places + extra_digits);
    }
    ++place;
  }
  return o;
}

// Fraction digit f is digit E + f of the string: negative positions are the
// zeros after the point, positions past the string have run out ("#" writes
// nothing there, "0" a 0).
char* WriteFractionSection(char* o, const NumberPicture& picture, const Digits& w,
                           int exponent) {
  int fraction = 0;
  for (const char c : picture.fraction_section) {
    if (!IsPlaceholder(c)) {
      *o++ = c;
      continue;
    }
    const int i = exponent + fraction++;
    if (w.count > 0 && i < w.count) {
      *o++ = i < 0 ? '0' : w.d[i];
    } else if (c == '0') {
      *o++ = '0';
    }
  }
  return o;
}

std::size_t WritePicture(char* out, const DigitString& value, const NumberPicture& picture,
                         char decimal_separator) {
  Digits w = WorkingDigits(value);
  // Two roundings on purpose: to 16 significant digits, then at the
  // picture's last digit, so the double 1503.35 (just below it in binary)
  // shows 1503.4.
  RoundDigits(w, picture.fraction_places + w.exponent);
  const int integer_digits = w.count == 0 ? 0 : (w.exponent > 0 ? w.exponent : 0);  // K
  const int exponent = w.count == 0 ? 0 : w.exponent;

  char* o = out;
  // A negative value that rounded to zero shows no sign: -0.04 in "#####.#"
  // is ".".
  if (value.sign < 0 && w.count > 0) *o++ = '-';
  o = WriteIntegerSection(o, picture, w, integer_digits);
  if (picture.has_point) {
    // Without integer placeholders the integer digits still stand, before
    // the point.
    if (picture.integer_places == 0) {
      for (int i = 0; i < integer_digits; ++i) *o++ = DigitAt(w, i);
    }
    *o++ = decimal_separator;
    o = WriteFractionSection(o, picture, w, exponent);
  }
  return static_cast<std::size_t>(o - out);
}

// --- General form ----------------------------------------------------------

struct GeneralStyle {
  int precision;             // P
  char exponent_letter;      // 'E' single, 'D' double
  char decimal_separator;
  bool blank_for_positive;   // console: a blank in the sign position
  int min_exponent_digits;   // 1 in pictures, 2 on the console
};


std::size_t WriteGeneral(char* out, const DigitString& value, const GeneralStyle& style) {
  char* o = out;
  if (value.sign < 0) {
    *o++ = '-';
  } else if (style.blank_for_positive) {
    *o++ = ' ';
  }
  Digits w = WorkingDigits(value);
  if (w.count == 0) {
    *o++ = '0';
    return static_cast<std::size_t>(o - out);
  }
  RoundDigits(w, style.precision);
  const int n = w.count;
  const int e = w.exponent;
  if (n - e > style.precision || e > style.precision) {
    *o++ = w.d[0];
    if (n > 1) {
      *o++ = style.decimal_separator;
      for (int i = 1; i < n; ++i) *o++ = w.d[i];
    }
    *o++ = style.exponent_letter;
    const int power = e - 1;
    *o++ = power >= 0 ? '+' : '-';
    o = WriteDecimalDigits(o, static_cast<unsigned>(power >= 0 ? power : -power),
                      style.min_exponent_digits);
  } else if (e <= 0) {
    *o++ = style.decimal_separator;
    for (int i = 0; i < -e; ++i) *o++ = '0';
    for (int i = 0; i < n; ++i) *o++ = w.d[i];
  } else if (e < n) {
    for (int i = 0; i < e; ++i) *o++ = w.d[i];
    *o++ = style.decimal_separator;
    for (int i = e; i < n; ++i) *o++ = w.d[i];
  } else {
    for (int i = 0; i < n; ++i) *o++ = w.d[i];
    for (int i = n; i < e; ++i) *o++ = '0';
  }
  return static_cast<std::size_t>(o - out);
}

// Infinities and NaN never reach the formatter from the program's own
// values; they get a short fixed text instead of digits.
std::size_t WriteNonFinite(char* out, double value, bool blank_for_positive) {
  const char* text = std::isnan(value) ? "nan" : "inf";
  char* o = out;
  if (!std::isnan(value) && value < 0) {
    *o++ = '-';
  } else if (blank_for_positive) {
    *o++ = ' ';
  }
  for (const char* t = text; *t; ++t) *o++ = *t;
  return static_cast<std::size_t>(o - out);
}

std::size_t FormatInto(char* out, double value, bool single, std::string_view picture,
                       const CountrySettings& country) {
  if (!picture.empty() && IsDateTimePicture(picture)) {
    return FormatDateTimeInto(out, value, picture, country);
  }
  if (!std::isfinite(value)) return WriteNonFinite(out, value, false);
  const DigitString digits = MakeDigitString(value);
  if (picture.empty()) {
    const GeneralStyle style{single ? 7 : 15, single ? 'E' : 'D', country.decimal_separator,
                             false, 1};
    return WriteGeneral(out, digits, style);
  }
  return WritePicture(out, digits, ParseNumberPicture(picture), country.decimal_separator);
}

std::size_t FormatParsedInto(char* out, double value, const NumberPicture& picture,
                             const CountrySettings& country) {
  if (!std::isfinite(value)) return WriteNonFinite(out, value, false);
  return WritePicture(out, MakeDigitString(value), picture, country.decimal_separator);
}

std::string FormatParsedToString(double value, const NumberPicture& picture,
                                 const CountrySettings& country) {
  constexpr std::size_t kStackBuffer = 512;
  if (FormatNumberBufferSize(picture) <= kStackBuffer) {
    char buffer[kStackBuffer];
    return std::string(buffer, FormatParsedInto(buffer, value, picture, country));
  }
  std::string buffer(FormatNumberBufferSize(picture), '\0');
  buffer.resize(FormatParsedInto(buffer.data(), value, picture, country));
  return buffer;
}

std::string FormatToString(double value, bool single, std::string_view picture,
                           const CountrySettings& country) {
  // The system's pictures fit the stack buffer, and their texts the string's
  // own small buffer: no allocation per number.
  constexpr std::size_t kStackBuffer = 512;
  const std::size_t needed = FormatNumberBufferSize(picture);
  if (needed <= kStackBuffer) {
    char buffer[kStackBuffer];
    const std::size_t n = FormatInto(buffer, value, single, picture, country);
    return std::string(buffer, n);
  }
  std::string buffer(needed, '\0');
  buffer.resize(FormatInto(buffer.data(), value, single, picture, country));
  return buffer;
}

std::string ConsoleText(double value, bool single) {
  char buffer[64];
  if (!std::isfinite(value)) return std::string(buffer, WriteNonFinite(buffer, value, true));
  // A whole single below 10^7 shows all its digits and nothing else: a
  // scan prints one record count per record, so skip the digit string.
  if (single && value != 0 && std::fabs(value) < 1e7 && value == std::floor(value)) {
    char* o = buffer;
    *o++ = value < 0 ? '-' : ' ';
    o = WriteDecimalDigits(o, static_cast<unsigned>(std::fabs(value)), 1);
    return std::string(buffer, static_cast<std::size_t>(o - buffer));
  }
  const GeneralStyle style{single ? 7 : 15, single ? 'E' : 'D', '.', true, 2};
  return std::string(buffer, WriteGeneral(buffer, MakeDigitString(value), style));
}

}  // namespace

DigitString MakeDigitString(double value) {
  DigitString result;
  result.digits[0] = '0';
  if (value == 0 || !std::isfinite(value)) {
    result.sign = std::isfinite(value) ? 0 : (std::signbit(value) ? -1 : 1);
    return result;
  }
  const int sign = value < 0 ? -1 : 1;
  const Extended x = std::fabs(value);

  // E with 10^(E-1) <= x < 10^E, estimated from the binary exponent (at
  // most one too low), then one multiplication by an extended power of ten.
  int exponent = FloorLog10Of2Power(std::ilogb(value)) + 1;
  Extended y = x * PowerOfTen(-exponent);
  if (y >= 1) {
    ++exponent;
    y = x * PowerOfTen(-exponent);
    // x lies within the scaling's rounding of 10^(E-1): it is 1 there.
    if (y < PowerOfTen(-1)) return DigitsOne(sign, exponent);
  } else if (y < PowerOfTen(-1)) {
    --exponent;
    y = x * PowerOfTen(-exponent);
    if (y >= 1) return DigitsOne(sign, exponent + 1);
  }

  std::uint64_t sixteen = SixteenDigitsOf(y);
  if (sixteen == kTenToThe16) return DigitsOne(sign, exponent + 1);
  result.sign = sign;
  result.exponent = exponent;
  for (int i = 15; i >= 0; --i) {
    result.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + sixteen % 10);
    sixteen /= 10;
  }
  int count = 16;
  while (count > 1 && result.digits[static_cast<std::size_t>(count - 1)] == '0') --count;
  result.count = count;
  return result;
}

std::size_t FormatNumberInto(char* out, float value, std::string_view picture,
                             const CountrySettings& country) {
  return FormatInto(out, static_cast<double>(value), true, picture, country);
}

std::size_t FormatNumberInto(char* out, double value, std::string_view picture,
                             const CountrySettings& country) {
  return FormatInto(out, value, false, picture, country);
}

std::string FormatNumber(float value, std::string_view picture, const CountrySettings& country) {
  return FormatToString(static_cast<double>(value), true, picture, country);
}

std::string FormatNumber(double value, std::string_view picture, const CountrySettings& country) {
  return FormatToString(value, false, picture, country);
}

std::string ConsoleNumberText(std::int16_t value) {
  char buffer[8];
  char* o = buffer;
  *o++ = value < 0 ? '-' : ' ';
  const int magnitude = value < 0 ? -static_cast<int>(value) : value;
  o = WriteDecimalDigits(o, static_cast<unsigned>(magnitude), 1);
  return std::string(buffer, static_cast<std::size_t>(o - buffer));
}

std::string ConsoleNumberText(float value) { return ConsoleText(static_cast<double>(value), true); }

std::string ConsoleNumberText(double value) { return ConsoleText(value, false); }

std::string FormatNumber(float value, const NumberPicture& picture,
                         const CountrySettings& country) {
  return FormatParsedToString(static_cast<double>(value), picture, country);
}

std::string FormatNumber(double value, const NumberPicture& picture,
                         const CountrySettings& country) {
  return FormatParsedToString(value, picture, country);
}

std::size_t FormatNumberInto(char* out, float value, const NumberPicture& picture,
                             const CountrySettings& country) {
  return FormatParsedInto(out, static_cast<double>(value), picture, country);
}

std::size_t FormatNumberInto(char* out, double value, const NumberPicture& picture,
                             const CountrySettings& country) {
  return FormatParsedInto(out, value, picture, country);
}
