// The update's JSON summary: the conversion's, and the download's part.
#include "download/download_summary.h"

const char* DownloadResultText(DownloadResult result) {
  switch (result) {
    case DownloadResult::kDownloaded: return "downloaded";
    case DownloadResult::kResumed: return "resumed";
    case DownloadResult::kNotModified: return "not modified";
  }
  // Only a value outside the three named ones gets here.
  return "";
}

// SummaryJsonMembers supplies members without braces, so the outer pair is written here and the
// last two braces close "download" and the whole object. The address is written as a string even
// when empty, unlike the texts that turn to null.
std::string UpdateSummaryJson(const ConvertSummary& conversion, const DownloadSummary& download) {
  return "{" + SummaryJsonMembers(conversion) + ",\"download\":{\"url\":" +
         JsonString(download.url) + ",\"result\":" + JsonTextOrNull(download.result) +
         ",\"bytes\":" + std::to_string(download.bytes) +
         ",\"seconds\":" + JsonNumber(download.seconds, 3) +
         ",\"last_modified\":" + JsonTextOrNull(download.last_modified) +
         ",\"conversion\":" + JsonTextOrNull(download.conversion) + "}}\n";
}
