// `vantrel update`: the day's astorb.dat.gz fetched into the cache folder
// (conditional, resumable, checked before it replaces the kept copy), then
// converted from the kept copy by RunConvert, exactly as `vantrel convert`
// converts. The network is HttpClient's; the rooms beside this one hold
// the cache folder (cache_folder.h, update_lock.h), its state
// (update_state.h, converted_folder.h), one try of the transfer
// (transfer.h, part_file.h), the verdict on an answer and the waits
// between tries (transfer_verdict.h, retry_policy.h), and addresses
// (url_check.h, shown_url.h).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "conversion/convert.h"
#include "download/http_client.h"
#include "download/update_options.h"
#include "download/update_state.h"

struct UpdateSeams {
  // Files, clock, streams, the terminal; the pause between two tries and
  // the stop query.
  ConvertSeams& convert;
  HttpClient& http;
  std::optional<std::string> default_cache;  // HostCacheFolder()
  std::string user_agent = "vantrel";
  double lock_wait_seconds = 5;  // for another update to end
};

// Returns the exit status: RunConvert's when the conversion ran; 0 when the
// server said "not modified" and the folder was converted from this copy
// before; 75 when the transfer failed for now (no connection, a reset, a
// timeout, a 408, 429, 500, 502, 503 or 504 answer, another update
// holding the lock); 69 when the answer will not change by itself (another
// 4xx or 5xx, a page that is not gzip, a damaged file, a certificate
// refused, a redirect to another scheme or from https to http, a file
// above --max-size); 73 when the cache folder
// cannot be made or its lock file's name is taken by a folder, a FIFO or a
// link; 74 when writing into it fails; 128 + n after signal n.
// Every failure is one line "vantrel: URL: ..." on standard error.
int RunUpdate(const UpdateOptions& options, UpdateSeams& seams);
