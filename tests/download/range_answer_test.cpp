// The 206 checks: a Content-Range read strictly, and whether an answer is
// the rest of the file that a request asked for.
#include "download/range_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ParseContentRangeTest, Forms) {
  struct Row {
    const char* text;
    std::optional<ContentRange> range;
  };
  const Row rows[] = {
      {"bytes 100-199/200", ContentRange{100, 199, 200}},
      {"bytes 0-0/1", ContentRange{0, 0, 1}},
      {"bytes 0-9/*", ContentRange{0, 9, -1}},
      {"bytes 20000-60059/60060", ContentRange{20000, 60059, 60060}},
      {"bytes 0-999999999999999998/999999999999999999",
       ContentRange{0, 999999999999999998, 999999999999999999}},
      {"bytes */200", std::nullopt},
      {"bytes 100-199/199", std::nullopt},
      {"bytes 100-199/150", std::nullopt},
      {"bytes 200-100/300", std::nullopt},
      {"bytes 100-/200", std::nullopt},
      {"bytes -199/200", std::nullopt},
      {"bytes 100-199", std::nullopt},
      {"bytes 100-199/200 ", std::nullopt},
      {"bytes +100-199/200", std::nullopt},
      {"bytes  100-199/200", std::nullopt},
      {"items 100-199/200", std::nullopt},
      {"bytes=100-199/200", std::nullopt},
      {"bytes 0-9/0x20", std::nullopt},
      {"bytes 0-1/9999999999999999999", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseContentRange(row.text), row.range);
  }
}

TEST(RangeAnswerFaultTest, OnlyTheRestOfTheSameFile) {
  HttpRequest by_etag;
  by_etag.range_from = 100;
  by_etag.if_range = "\"e1\"";
  HttpRequest by_date = by_etag;
  by_date.if_range = "Wed, 30 Dec 2026 04:00:00 GMT";
  HttpRequest whole;
  HttpRequest no_validator = by_etag;
  no_validator.if_range.clear();

  const auto head = [](const char* range, const char* etag, std::optional<std::int64_t> length) {
    HttpHead h;
    h.status = 206;
    h.content_range = range;
    h.etag = etag;
    h.last_modified = "Wed, 30 Dec 2026 04:00:00 GMT";
    h.content_length = length;
    return h;
  };
  const std::string rest = "not the range asked for (bytes 100 to the end)";
  struct Row {
    const char* what;
    HttpRequest request;
    HttpHead head;
    std::string fault;
  };
  const Row rows[] = {
      {"the rest, by ETag", by_etag, head("bytes 100-199/200", "\"e1\"", 100), ""},
      {"the rest, no length given", by_etag, head("bytes 100-199/200", "\"e1\"", std::nullopt), ""},
      {"the rest, by date", by_date, head("bytes 100-199/200", "\"e2\"", 100), ""},
      {"no If-Range sent", no_validator, head("bytes 100-199/200", "\"e9\"", 100), ""},
      {"another ETag", by_etag, head("bytes 100-199/200", "\"e2\"", 100),
       "of another version of the file (another ETag)"},
      {"a weak ETag of the same tag", by_etag, head("bytes 100-199/200", "W/\"e1\"", 100),
       "of another version of the file (another ETag)"},
      {"no ETag", by_etag, head("bytes 100-199/200", "", 100),
       "of another version of the file (another ETag)"},
      {"another date", by_date, [&] {
         HttpHead h = head("bytes 100-199/200", "\"e1\"", 100);
         h.last_modified = "Thu, 31 Dec 2026 04:00:00 GMT";
         return h;
       }(), "of another version of the file (another Last-Modified)"},
      {"another offset", by_etag, head("bytes 0-199/200", "\"e1\"", 200), rest},
      {"a piece of the rest", by_etag, head("bytes 100-149/200", "\"e1\"", 50), rest},
      {"no total", by_etag, head("bytes 100-199/*", "\"e1\"", 100), rest},
      {"no Content-Range", by_etag, head("", "\"e1\"", 100), rest},
      {"a Content-Range that does not read", by_etag, head("bytes 100-199/100", "\"e1\"", 100), rest},
      {"a length that is not the range's", by_etag, head("bytes 100-199/200", "\"e1\"", 101),
       "with a Content-Length of 101 bytes for it"},
      {"no Range asked", whole, head("bytes 0-199/200", "\"e1\"", 200),
       "not the range asked for (the whole file)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(RangeAnswerFault(row.request, row.head), row.fault);
  }
}

}  // namespace
