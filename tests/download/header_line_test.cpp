// The header lines of an answer read into its head, as libcurl hands them
// over: each with its CR LF, every answer on the way included.
#include "download/header_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The head that `lines` leave, one after the other, in a fresh one.
HttpHead HeadOf(const std::vector<std::string>& lines) {
  HttpHead head;
  for (const std::string& line : lines) ReadHeaderLine(line, head);
  return head;
}

// A head that no line has added to.
const HttpHead kNothing{0, "", "", "", "", std::nullopt, "", ""};

// The heads read: status, ETag, Last-Modified, Content-Range, Location,
// Content-Length, Retry-After, Date.
TEST(ReadHeaderLine, Lines) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    HttpHead head;
  };
  const std::vector<Row> rows = {
      {"a status line", {"HTTP/1.1 200 OK\r\n"}, {200, "", "", "", "", {}, "", ""}},
      {"HTTP/2, no reason", {"HTTP/2 304\r\n"}, {304, "", "", "", "", {}, "", ""}},
      {"every field kept",
       {"HTTP/1.1 206 Partial Content\r\n", "ETag: \"5f-a1\"\r\n",
        "Last-Modified: Wed, 21 Oct 2026 07:28:00 GMT\r\n", "Content-Range: bytes 100-199/200\r\n",
        "Location: /moved\r\n", "Content-Length: 100\r\n", "\r\n"},
       {206, "\"5f-a1\"", "Wed, 21 Oct 2026 07:28:00 GMT", "bytes 100-199/200", "/moved", 100, "",
        ""}},
      {"a 503's Retry-After and Date",
       {"HTTP/1.1 503 Service Unavailable\r\n", "Retry-After: 120\r\n",
        "date: Wed, 30 Dec 2026 04:00:00 GMT\r\n"},
       {503, "", "", "", "", {}, "120", "Wed, 30 Dec 2026 04:00:00 GMT"}},
      {"a Retry-After date",
       {"HTTP/1.1 429 Too Many Requests\r\n", "Retry-After: Wed, 30 Dec 2026 04:02:00 GMT\r\n"},
       {429, "", "", "", "", {}, "Wed, 30 Dec 2026 04:02:00 GMT", ""}},
      {"names in any case, blanks around the value",
       {"HTTP/1.1 200 OK\r\n", "etag:\t \"x\" \t\r\n", "CONTENT-LENGTH:   7  \r\n"},
       {200, "\"x\"", "", "", "", 7, "", ""}},
      {"a line without CR LF", {"HTTP/1.1 200 OK", "Location: http://a.org/b"},
       {200, "", "", "", "http://a.org/b", {}, "", ""}},
      {"a colon in the value", {"Location: http://a.org:8080/x\r\n"},
       {0, "", "", "", "http://a.org:8080/x", {}, "", ""}},
      {"the last of a field twice", {"ETag: \"a\"\r\n", "ETag: \"b\"\r\n"},
       {0, "\"b\"", "", "", "", {}, "", ""}},
      {"an empty value", {"ETag: \"a\"\r\n", "ETag:\r\n"}, {0, "", "", "", "", {}, "", ""}},
      {"fields of no use", {"HTTP/1.1 200 OK\r\n", "Server: nginx\r\n", "X-ETag: \"no\"\r\n"},
       {200, "", "", "", "", {}, "", ""}},
      {"a line without a colon", {"HTTP/1.1 200 OK\r\n", "garbage\r\n"},
       {200, "", "", "", "", {}, "", ""}},
      {"a length of 0", {"Content-Length: 0\r\n"}, {0, "", "", "", "", 0, "", ""}},
      {"a length of 19 digits", {"Content-Length: 9223372036854775807\r\n"},
       {0, "", "", "", "", 9223372036854775807, "", ""}},
      {"a length beyond 64 bits", {"Content-Length: 9223372036854775808\r\n"}, kNothing},
      {"a negative length", {"Content-Length: -1\r\n"}, kNothing},
      {"a length with more after it", {"Content-Length: 12x\r\n"}, kNothing},
      {"two lengths in one", {"Content-Length: 12 13\r\n"}, kNothing},
      {"an empty length", {"Content-Length: \r\n"}, kNothing},
      {"a proxy's answer to CONNECT, then the server's",
       {"HTTP/1.1 200 Connection established\r\n", "ETag: \"proxy\"\r\n", "\r\n",
        "HTTP/1.1 404 Not Found\r\n", "Content-Length: 9\r\n", "\r\n"},
       {404, "", "", "", "", 9, "", ""}},
      {"100 Continue first",
       {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "ETag: \"e\"\r\n"},
       {200, "\"e\"", "", "", "", {}, "", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpHead head = HeadOf(row.lines);
    EXPECT_EQ(head.status, row.head.status);
    EXPECT_EQ(head.etag, row.head.etag);
    EXPECT_EQ(head.last_modified, row.head.last_modified);
    EXPECT_EQ(head.content_range, row.head.content_range);
    EXPECT_EQ(head.location, row.head.location);
    EXPECT_EQ(head.content_length, row.head.content_length);
    EXPECT_EQ(head.retry_after, row.head.retry_after);
    EXPECT_EQ(head.date, row.head.date);
    EXPECT_EQ(head, row.head);
  }
}

}  // namespace
