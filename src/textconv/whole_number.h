// Numbers of the command line, of HTTP headers and of the program's own
// state files: a whole text in the C locale's form, whatever the locale.
// ParseNumber is the other reader, with the database's rules.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

// The number that all of `text` is, or nothing: no blank, no '+', no
// other byte before or after it, and a value that `Number` holds. A minus
// sign only for a signed type; digits, a point and an exponent for a
// floating type, which also reads "inf" and "nan" (a caller that takes
// only finite values checks). "42" -> 42; "42 ", "+42", "4x", "" and, for
// uint32_t, "-1" and "4294967296" -> nothing; "2.5e1" -> 25.0.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text) {
  Number value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}
