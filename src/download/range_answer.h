// What a 206 answer must be before its bytes go onto the part file: the
// rest of the very file the part began, from the offset asked to the end.
// Pure; the part file itself is the update's (update.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "download/http_client.h"

// A Content-Range of bytes: the first and the last byte sent and the
// file's whole length, -1 when the server wrote "*".
struct ContentRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t total = -1;
  bool operator==(const ContentRange&) const = default;
};

// "bytes 100-199/200" -> {100, 199, 200}; "bytes 0-9/*" -> {0, 9, -1}.
// Nothing for any other text: another unit, a range whose end comes
// before its start or at the total or beyond, "bytes */200" (the form of
// a 416), blanks or signs where digits belong, more than 18 digits.
std::optional<ContentRange> ParseContentRange(std::string_view text);

// Whether `head`, a 206, answers `request` with what a part can take: ""
// when it is the rest of the file from request.range_from to its end,
// under the validator the request's If-Range named (an ETag compared
// byte for byte, or a date with Last-Modified); else what is wrong, as
// words for a message ("not the range asked for (bytes 100 to the end)").
std::string RangeAnswerFault(const HttpRequest& request, const HttpHead& head);
