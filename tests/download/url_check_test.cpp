// Addresses: the ones --url takes and a redirect may lead to, the words
// for every other one, the scheme, and where a Location leads.
#include "download/url_check.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlFaultTest, Forms) {
  struct Row {
    const char* url;
    const char* fault;
  };
  const Row rows[] = {
      {"https://ftp.lowell.edu/pub/elgb/astorb.dat.gz", ""},
      {"http://127.0.0.1:8080/astorb.dat.gz", ""},
      {"HTTPS://A.ORG/x.gz", ""},
      {"http://a.org", ""},
      {"http://a.org:/x.gz", ""},
      {"http://me:secret@a.org/x.gz", ""},
      {"http://me:p@ss@a.org/x.gz", ""},
      {"http://[::1]:8080/x.gz", ""},
      {"http://a.org/x.gz?day=1#top", ""},
      {"http://a.org:65535/x", ""},
      {"http://", "names no host"},
      {"https://", "names no host"},
      {"http:///x.gz", "names no host"},
      {"http://:8080/x.gz", "names no host"},
      {"http://me@/x.gz", "names no host"},
      {"http://?x", "names no host"},
      {"http://[::1/x", "names no host"},
      {"http://[]/x", "names no host"},
      {"http://a.org:0/x", "has a port that is not a number from 1 to 65535"},
      {"http://a.org:65536/x", "has a port that is not a number from 1 to 65535"},
      {"http://a.org:-1/x", "has a port that is not a number from 1 to 65535"},
      {"http://a.org:123456/x", "has a port that is not a number from 1 to 65535"},
      {"http://a.org:http/x", "has a port that is not a number from 1 to 65535"},
      {"http://[::1]x/", "names no host"},
      {"http://a.org/a b.gz", "holds a control byte or a blank"},
      {"http://a.org/\x1b[2J.gz", "holds a control byte or a blank"},
      {"http://a.org/x\r\nInjected: yes", "holds a control byte or a blank"},
      {"http://a.org/x\x7f", "holds a control byte or a blank"},
      {"ftp://a.org/x.gz", "is not an http or https address"},
      {"file:///etc/passwd", "is not an http or https address"},
      {"http:/a.org/x.gz", "is not an http or https address"},
      {"a.org/x.gz", "is not an http or https address"},
      {"", "is not an http or https address"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(UrlFault(row.url), row.fault);
  }
}

TEST(UrlSchemeTest, Forms) {
  EXPECT_EQ(UrlScheme("HTTPS://a.org/"), "https");
  EXPECT_EQ(UrlScheme("file:///etc/passwd"), "file");
  EXPECT_EQ(UrlScheme("/relative"), "");
  EXPECT_EQ(UrlScheme("z.gz"), "");
  EXPECT_EQ(UrlScheme("1ab:x"), "");
}

TEST(ResolveLocationTest, Forms) {
  struct Row {
    const char* base;
    const char* location;
    const char* expected;
  };
  const Row rows[] = {
      {"https://a.org/x/y.gz", "/z.gz", "https://a.org/z.gz"},
      {"https://a.org/x/y.gz", "z.gz", "https://a.org/x/z.gz"},
      {"https://a.org/x/y.gz?q=/1", "z.gz", "https://a.org/x/z.gz"},
      {"https://a.org", "z.gz", "https://a.org/z.gz"},
      {"https://a.org/x/y.gz", "//b.org/w.gz", "https://b.org/w.gz"},
      {"https://a.org/x/y.gz", "http://b.org/w.gz", "http://b.org/w.gz"},
      {"http://a.org:8080/x", "/y", "http://a.org:8080/y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.base) + " + " + row.location);
    EXPECT_EQ(ResolveLocation(row.base, row.location), row.expected);
  }
}

TEST(RedirectFaultTest, Forms) {
  struct Row {
    const char* from;
    const char* to;
    const char* fault;
  };
  const Row rows[] = {
      {"https://a.org/x.gz", "https://b.org/y.gz", ""},
      {"http://a.org/x.gz", "https://a.org/x.gz", ""},
      {"http://a.org/x.gz", "http://b.org/y.gz", ""},
      {"https://a.org/x.gz", "http://a.org/x.gz",
       "redirected from https down to http (http://a.org/x.gz), refused"},
      {"https://a.org/x.gz", "HTTP://a.org/x.gz",
       "redirected from https down to http (HTTP://a.org/x.gz), refused"},
      {"https://a.org/x.gz", "http://me:secret@a.org/x.gz",
       "redirected from https down to http (http://me:***@a.org/x.gz), refused"},
      {"https://a.org/x.gz", "ftp://a.org/x.gz",
       "redirected to ftp://a.org/x.gz, which is not an http or https address"},
      {"https://a.org/x.gz", "https:///x.gz", "redirected to https:///x.gz, which names no host"},
      {"https://a.org/x.gz", "https://a.org/\x1b[2J.gz",
       "redirected to https://a.org/\\x1B[2J.gz, which holds a control byte or a blank"},
      {"https://a.org/x.gz", "https://a.org/caf\xc3\xa9.gz",
       "redirected to https://a.org/caf\\xC3\\xA9.gz, which holds a byte that is not ASCII"},
      {"https://a.org/x.gz", "ftp://me:secret@a.org/x.gz",
       "redirected to ftp://me:***@a.org/x.gz, which is not an http or https address"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.to);
    EXPECT_EQ(RedirectFault(row.from, row.to), row.fault);
  }
}

}  // namespace
