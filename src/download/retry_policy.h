// How long the download waits before it tries again: the first wait
// doubled for each next try. Pure; which answers are tried again is
// transfer_verdict.h's.
#pragma once

struct RetryPolicy {
  int retries = 3;                 // tries after the first
  double first_wait_seconds = 10;  // --retry-wait
  bool operator==(const RetryPolicy&) const = default;
};

// The wait before retry `retry` (0 for the first): the first wait doubled
// `retry` times.
//   {3, 10}: retry 0 -> 10, retry 2 -> 40
double RetryWait(const RetryPolicy& policy, int retry);
