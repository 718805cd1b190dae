// What `vantrel update` is told: the download's options beside the
// conversion's, and the exit statuses the download adds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "conversion/convert_options.h"
#include "conversion/exit_status.h"
#include "download/retry_policy.h"

// `vantrel update`: the day's astorb.dat.gz fetched into a cache folder,
// checked, then converted as `vantrel convert` would from the kept copy.
// By default the observatory's daily file.
inline constexpr const char* kDefaultAstorbUrl = "https://ftp.lowell.edu/pub/elgb/astorb.dat.gz";

// The download itself failed: 75 for what may pass (no connection, a reset,
// a timeout, a 5xx answer, another update running), 69 for what will not
// (404, 403, an answer that is not gzip, a certificate refused).
inline constexpr int kExitUnavailable = 69;  // EX_UNAVAILABLE

struct UpdateOptions {
  std::string url = kDefaultAstorbUrl;
  std::optional<std::string> cache;  // a host path; the platform's cache folder when unset
  std::optional<std::string> ca_file;
  bool force = false;  // convert even when this copy was converted into the folder
  std::int64_t max_bytes = std::int64_t{2} << 30;
  double connect_timeout_seconds = 30;
  double stall_seconds = 60;  // below 1 kB/s this long: given up
  RetryPolicy retry;  // --retries, --retry-wait
  // The whole download, from the start of the run: every try and every
  // pause between them (not the conversion after it).
  double max_seconds = 3600;
  // The conversion; its database is the kept copy.
  ConvertOptions convert;
  bool operator==(const UpdateOptions&) const = default;
};
