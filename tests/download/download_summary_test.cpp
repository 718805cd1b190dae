// The update's JSON summary: the conversion's members, then its download.
#include "download/download_summary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UpdateSummaryJson, TheConversionsMembersThenTheDownload) {
  ConvertSummary conversion;
  conversion.records = 4;
  conversion.converted = 4;
  conversion.written = 4;
  conversion.elapsed_seconds = 0.25;
  const std::string members = SummaryJsonMembers(conversion);
  struct Row {
    const char* what;
    DownloadSummary download;
    std::string tail;
  };
  const Row rows[] = {
      {"downloaded and converted",
       {"https://a.org/astorb.dat.gz", "downloaded", 60123, 1.5, "Wed, 30 Dec 2026 04:00:00 GMT",
        "ran"},
       ",\"download\":{\"url\":\"https://a.org/astorb.dat.gz\",\"result\":\"downloaded\","
       "\"bytes\":60123,\"seconds\":1.500,\"last_modified\":\"Wed, 30 Dec 2026 04:00:00 GMT\","
       "\"conversion\":\"ran\"}}\n"},
      {"failed before anything",
       {"https://me:***@a.org/x.gz", "", 0, 0.004, "", ""},
       ",\"download\":{\"url\":\"https://me:***@a.org/x.gz\",\"result\":null,\"bytes\":0,"
       "\"seconds\":0.004,\"last_modified\":null,\"conversion\":null}}\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(UpdateSummaryJson(conversion, row.download), "{" + members + row.tail);
  }
  EXPECT_EQ(SummaryJson(conversion), "{" + members + "}\n");
}

}  // namespace
