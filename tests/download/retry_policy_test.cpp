// The waits between tries: doubled from the first.
#include "download/retry_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RetryWaitTest, Doubled) {
  struct Row {
    RetryPolicy policy;
    int retry;
    double wait;
  };
  const RetryPolicy plain;  // 3 retries, 10 s first
  const Row rows[] = {
      {plain, 0, 10}, {plain, 1, 20}, {plain, 2, 40}, {plain, 5, 320}, {{3, 0}, 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.retry) + " " + std::to_string(row.policy.first_wait_seconds));
    EXPECT_EQ(RetryWait(row.policy, row.retry), row.wait);
  }
}

}  // namespace
