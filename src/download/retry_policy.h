// How long the download waits before it tries again: the first wait
// doubled for each next try, or what the server's Retry-After asks, never
// above a cap, so that neither a long series nor a server can hold a
// nightly run for hours between two tries (--max-time bounds the whole).
// Pure; which answers are tried again is transfer_verdict.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The longest wait between two tries, unless --retry-wait asks more: ten
// minutes, as curl caps its own.
inline constexpr double kMostRetryWaitSeconds = 600;

struct RetryPolicy {
  int retries = 3;                  // tries after the first
  double first_wait_seconds = 10;   // --retry-wait
  double most_wait_seconds = kMostRetryWaitSeconds;
  bool operator==(const RetryPolicy&) const = default;
};

// The wait before retry `retry` (0 for the first): the first wait doubled
// `retry` times, or `asked` (a Retry-After) in its place; at most the cap,
// or the first wait when that is longer.
//   {3, 10}: retry 0 -> 10, retry 2 -> 40, retry 7 -> 600; asked 120 -> 120, asked 0 -> 0
double RetryWait(const RetryPolicy& policy, int retry, std::optional<double> asked);

// The seconds a Retry-After asks for: delay-seconds as they stand, or an
// HTTP date less the Date of the same answer (so that the two clocks need
// not agree), 0 for a date already past. Nothing when it is neither, or a
// date comes without a Date to count from.
//   ("120", "") -> 120
//   ("Wed, 30 Dec 2026 04:02:00 GMT", "Wed, 30 Dec 2026 04:00:00 GMT") -> 120
std::optional<double> RetryAfterSeconds(std::string_view retry_after, std::string_view date);

// An HTTP date as seconds since 1970-01-01 00:00:00 UTC, in any of the
// three forms a client must read: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994".
// A two-digit year from 70 is 19xx, below it 20xx. Nothing for other text.
std::optional<std::int64_t> HttpDateSeconds(std::string_view text);
