// The waits between tries.
#include "download/retry_policy.h"

#include <cmath>

double RetryWait(const RetryPolicy& policy, int retry) {
  return policy.first_wait_seconds * std::pow(2.0, retry);
}
