// UrlFault: the addresses --url takes and a redirect may lead to, and the
// words for every other one.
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

}  // namespace
