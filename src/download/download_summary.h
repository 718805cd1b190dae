// What `vantrel update` tells of its download, beside the conversion's
// summary: the facts, and the JSON object of the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/convert_report.h"

// What the download came to.
enum class DownloadResult : std::uint8_t { kDownloaded, kResumed, kNotModified };
// "downloaded", "resumed", "not modified", as the summary and the
// messages say it.
const char* DownloadResultText(DownloadResult result);

struct DownloadSummary {
  std::string url;          // without its password
  std::string result;       // "downloaded", "resumed", "not modified"; "" when it failed
  std::uint64_t bytes = 0;  // of the file, received by this run
  double seconds = 0;
  std::string last_modified;  // what this run's server said of the kept copy
  std::string conversion;     // "ran", "not needed"; "" when it did not come to it
  bool operator==(const DownloadSummary&) const = default;
};

// The run's summary as one JSON object on one line: the conversion's
// members (SummaryJsonMembers), then "download":{"url", "result", "bytes",
// "seconds", "last_modified", "conversion"}, an empty text as null.
std::string UpdateSummaryJson(const ConvertSummary& conversion, const DownloadSummary& download);
