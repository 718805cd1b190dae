// FormatNumber on arbitrary finite doubles and singles, through each of the
// ELM line's pictures and the general form: the text has the shape of a
// number, and reading it back with ParseNumber lands within the rounding
// the picture allows (half a unit of its last digit plus the 16-digit
// rounding) or, for the general form, within its 7 or 15 digits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "textconv/error_code.h"
#include "textconv/number_format.h"
#include "textconv/number_parse.h"

namespace {

struct Picture {
  std::string_view text;
  int fraction_places;  // digits after the point
  bool leading_zero;    // "0" before the point: never an empty integer part
};

constexpr Picture kPictures[] = {
    {"##########", 0, false},  {"#######.######", 6, false}, {"##.########", 8, false},
    {"0.#######", 7, true},    {"0.########", 8, true},      {"#####.#", 1, false},
    {"", -1, false},  // the general form
};

constexpr char kSeparators[] = {'.', ',', '\''};

// ParseNumber looks at 128 characters at most; a longer text cannot be
// read back, only its shape checked.
constexpr std::size_t kReadableLength = 127;

std::string Describe(double value, std::string_view picture, char separator, bool single,
                     std::string_view text) {
  char head[160];
  std::snprintf(head, sizeof head, "value %a (%s) picture \"%.*s\" separator '%c' text ", value,
                single ? "single" : "double", static_cast<int>(picture.size()), picture.data(),
                separator);
  return std::string(head) + std::string(text);
}

[[noreturn]] void Broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// [-] digits [sep digits] [(E|D) (+|-) digits]; the exponent only in the
// general form.
bool HasNumberShape(std::string_view text, char separator, bool general, bool single) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i < text.size() && text[i] == separator) {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  if (i == text.size()) return true;
  if (!general || text[i] != (single ? 'E' : 'D')) return false;
  ++i;
  if (i == text.size() || (text[i] != '+' && text[i] != '-')) return false;
  ++i;
  const std::size_t digits_start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i == text.size() && i > digits_start;
}

// 10^k for the decimal exponent E of |value| = 0.d1d2... x 10^E.
long double DecimalUnit(long double magnitude) {
  int e = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  // log10 may land on the wrong side of a power of ten.
  while (std::pow(10.0L, static_cast<long double>(e)) <= magnitude) ++e;
  while (std::pow(10.0L, static_cast<long double>(e - 1)) > magnitude) --e;
  return std::pow(10.0L, static_cast<long double>(e));
}

void Check(double value, bool single, const Picture& picture, char separator) {
  CountrySettings country;
  country.decimal_separator = separator;
  const bool general = picture.fraction_places < 0;
  std::string text;
  try {
    text = single ? FormatNumber(static_cast<float>(value), picture.text, country)
                  : FormatNumber(value, picture.text, country);
  } catch (const RaisedError& failure) {
    Broken("FormatNumber raised for a finite value",
           Describe(value, picture.text, separator, single, "") + " code " +
               std::to_string(ErrorNumber(failure.code)));
  }
  if (!HasNumberShape(text, separator, general, single)) {
    Broken("the text is a number", Describe(value, picture.text, separator, single, text));
  }
  if (general && text.empty()) {
    Broken("the general form is never empty", Describe(value, picture.text, separator, single, text));
  }
  if (picture.leading_zero && (text.empty() || text[text.front() == '-' ? 1 : 0] == separator)) {
    Broken("a 0 placeholder writes a digit", Describe(value, picture.text, separator, single, text));
  }
  if (text.size() > kReadableLength) return;

  std::string readable = text;
  for (char& c : readable) {
    if (c == separator) c = '.';
  }
  const long double magnitude = std::fabs(static_cast<long double>(value));
  // The 16-digit rounding rounds up only past 0.5001828 of its unit.
  const long double unit16 = magnitude > 0 ? DecimalUnit(magnitude) * 1e-16L : 0;
  long double allowed;
  if (general) {
    const int precision = single ? 7 : 15;
    allowed = magnitude > 0 ? DecimalUnit(magnitude) * std::pow(10.0L, -precision) * 0.5L : 0;
  } else {
    allowed = std::pow(10.0L, -picture.fraction_places) * 0.5L;
  }
  // Reading back rounds once more to double: up to half the spacing of
  // doubles there (taken whole), and a subnormal's own spacing.
  allowed = (allowed + unit16 * 0.51L) * (1 + 1e-15L) + magnitude * 0x1p-52L +
            std::numeric_limits<double>::denorm_min() * 2;

  double back;
  try {
    back = ParseNumber(readable);
  } catch (const RaisedError& failure) {
    // The general form of a value next to the largest double may round up
    // past it: 15 digits of 1.7976931348623157e308 are 1.79769313486232D+308.
    const bool rounded_past_max =
        general && !single && failure.code == ErrorCode::kOverflow && magnitude > 1.797e308L;
    if (rounded_past_max) return;
    Broken("the text reads back", Describe(value, picture.text, separator, single, text) +
                                      " code " + std::to_string(ErrorNumber(failure.code)));
  }
  const long double error = std::fabs(static_cast<long double>(back) - static_cast<long double>(value));
  if (!(error <= allowed)) {
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, " read back %a, error %Lg > allowed %Lg", back, error,
                  allowed);
    Broken("the text reads back within the picture's rounding",
           Describe(value, picture.text, separator, single, text) + numbers);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  float single_value;
  std::memcpy(&single_value, data + 1, sizeof single_value);  // other bits too
  const std::uint8_t choice = data[8];
  const char separator = kSeparators[(choice >> 4) % std::size(kSeparators)];
  const Picture& picture = kPictures[choice % std::size(kPictures)];
  if (std::isfinite(value)) Check(value, false, picture, separator);
  if (std::isfinite(single_value)) Check(single_value, true, picture, separator);
  return 0;
}
