// The waits between tries: doubled from the first, a server's Retry-After
// in their place, never above the cap; the two forms of Retry-After and the
// three forms of an HTTP date.
#include "download/retry_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(RetryWaitTest, DoubledToTheCapOrAsTheServerAsks) {
  struct Row {
    RetryPolicy policy;
    int retry;
    std::optional<double> asked;
    double wait;
  };
  const RetryPolicy plain;  // 3 retries, 10 s first
  const Row rows[] = {
      {plain, 0, std::nullopt, 10},
      {plain, 1, std::nullopt, 20},
      {plain, 2, std::nullopt, 40},
      {plain, 5, std::nullopt, 320},
      {plain, 6, std::nullopt, 600},   // 640, capped
      {plain, 9, std::nullopt, 600},
      {plain, 0, 120, 120},
      {plain, 2, 3, 3},                // the server's in place of 40
      {plain, 0, 0, 0},
      {plain, 0, 3600, 600},
      {{3, 0, 600}, 4, std::nullopt, 0},
      {{3, 900, 600}, 0, std::nullopt, 900},  // --retry-wait above the cap stands
      {{3, 900, 600}, 2, std::nullopt, 900},
      {{3, 900, 600}, 0, 86400, 900},
      {{3, 10, 60}, 3, std::nullopt, 60},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.retry) + " " + std::to_string(row.policy.first_wait_seconds));
    EXPECT_EQ(RetryWait(row.policy, row.retry, row.asked), row.wait);
  }
}

TEST(RetryAfterSecondsTest, SecondsOrADateFromTheAnswersDate) {
  const std::string date = "Wed, 30 Dec 2026 04:00:00 GMT";
  struct Row {
    std::string retry_after;
    std::string date;
    std::optional<double> seconds;
  };
  const Row rows[] = {
      {"120", "", 120},
      {"0", "", 0},
      {"120", date, 120},
      {"99999999999999999999", "", 1e12},
      {std::string(400, '9'), "", 1e12},  // beyond any double
      {"Wed, 30 Dec 2026 04:02:00 GMT", date, 120},
      {"Thu, 31 Dec 2026 04:00:00 GMT", date, 86400},
      {"Fri, 01 Jan 2027 00:00:01 GMT", date, 158401},
      {"Wednesday, 30-Dec-26 04:00:30 GMT", date, 30},
      {"Wed Dec 30 04:01:00 2026", date, 60},
      {"Tue, 29 Dec 2026 04:00:00 GMT", date, 0},  // past: at once
      {"Wed, 30 Dec 2026 04:02:00 GMT", "", std::nullopt},
      {"Wed, 30 Dec 2026 04:02:00 GMT", "yesterday", std::nullopt},
      {"", "", std::nullopt},
      {"-5", "", std::nullopt},
      {"1.5", "", std::nullopt},
      {" 120", "", std::nullopt},
      {"soon", date, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.retry_after + " / " + row.date);
    EXPECT_EQ(RetryAfterSeconds(row.retry_after, row.date), row.seconds);
  }
}

TEST(HttpDateSecondsTest, TheThreeForms) {
  struct Row {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  const Row rows[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2000 23:59:59 GMT", 951868799},
      {"Wed, 30 Dec 2026 04:00:00 GMT", 1798603200},
      {"Tuesday, 01-Jan-69 00:00:00 GMT", 3124224000},  // 2069: below 70 is 20xx
      {"sun, 06 nov 1994 08:49:37 GMT", 784111777},
      {"06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sat, 31 Dec 2016 23:59:60 GMT", 1483228800},  // a leap second
      {"Sun, 29 Feb 1900 08:49:37 GMT", std::nullopt},  // 1900 was no leap year
      {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 00 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 8:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 GMT", std::nullopt},
      {"Sun, 06 Novembre 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
      {"Sun, 06 Nov 194 08:49:37 GMT", std::nullopt},
      {"120", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(HttpDateSeconds(row.text), row.seconds);
  }
}

}  // namespace
