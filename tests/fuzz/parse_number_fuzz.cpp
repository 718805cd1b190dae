// ParseNumber on arbitrary bytes: a double or ErrorCode 6 or 13, the same
// result bit for bit on a second pass, and the two blank and window rules
// that make the result independent of what the reader never looks at.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "textconv/error_code.h"
#include "textconv/number_parse.h"

namespace {

struct Outcome {
  std::optional<std::uint64_t> bits;  // the double's bits, or
  int code = 0;                        // the raised code
  bool operator==(const Outcome&) const = default;
};

Outcome Parse(std::string_view text) {
  Outcome outcome;
  try {
    const double value = ParseNumber(text);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    outcome.bits = bits;
  } catch (const RaisedError& failure) {
    fuzz::RequireCode(failure.code, {6, 13}, text);
    outcome.code = ErrorNumber(failure.code);
  }
  return outcome;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const Outcome first = Parse(text);
  fuzz::Require(Parse(text) == first, "a second pass gives the same result", text);
  if (first.bits) {
    double value;
    std::memcpy(&value, &*first.bits, sizeof value);
    fuzz::Require(value == value, "never NaN", text);
    fuzz::Require(value - value == 0, "never infinite", text);
  }

  // One more leading blank changes nothing while the whole text still fits
  // the 128-character window.
  if (size + 1 < 128) {
    const std::string blank_first = " " + std::string(text);
    fuzz::Require(Parse(blank_first) == first, "a leading blank changes nothing", text);
  }

  // Past the leading blanks only 128 characters are examined: text beyond
  // them never changes the result.
  std::size_t blanks = 0;
  while (blanks < size && IsBlank(text[blanks])) ++blanks;
  if (size >= 128 && size >= blanks + 128) {
    const std::string longer = std::string(text) + "9e9.5&H";
    fuzz::Require(Parse(longer) == first, "text beyond the window is never seen", text);
  }
  return 0;
}
