// Checks for the fuzz harnesses: a broken property prints what broke with
// the input in hex and aborts, which libFuzzer reports as a crash and saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "textconv/error_code.h"

namespace fuzz {

inline void PrintHex(std::string_view label, std::string_view bytes) {
  std::fprintf(stderr, "%.*s (%zu bytes):", static_cast<int>(label.size()), label.data(),
               bytes.size());
  for (unsigned char c : bytes) std::fprintf(stderr, " %02x", c);
  std::fputc('\n', stderr);
}

[[noreturn]] inline void Fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "property broken: %s\n", what);
  PrintHex("input", input);
  std::abort();
}

inline void Require(bool holds, const char* what, std::string_view input) {
  if (!holds) Fail(what, input);
}

// A raised code that the operation may raise; any other is a finding.
inline void RequireCode(ErrorCode code, std::initializer_list<int> allowed,
                        std::string_view input) {
  for (int c : allowed) {
    if (ErrorNumber(code) == c) return;
  }
  std::fprintf(stderr, "unexpected ErrorCode %d\n", ErrorNumber(code));
  Fail("only the listed ErrorCodes may be raised", input);
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
