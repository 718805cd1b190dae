// The URL as shown and as kept: the password hidden or left out, nothing
// else of the URL touched; and the user and password a client sends.
#include "download/shown_url.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ShownUrlTest, Forms) {
  struct Row {
    const char* url;
    const char* shown;
    const char* kept;
  };
  const Row rows[] = {
      {"http://user:secret@host/a.gz", "http://user:***@host/a.gz", "http://user@host/a.gz"},
      {"https://user:secret@host:8443/a.gz", "https://user:***@host:8443/a.gz",
       "https://user@host:8443/a.gz"},
      {"http://user:secret@host", "http://user:***@host", "http://user@host"},
      {"http://:secret@host/", "http://:***@host/", "http://@host/"},
      {"http://user:@host/", "http://user:***@host/", "http://user@host/"},
      // An "@" in the password: the last "@" before the path ends the user part.
      {"http://user:se@cret@host/a.gz", "http://user:***@host/a.gz", "http://user@host/a.gz"},
      {"http://user:a:b@host/", "http://user:***@host/", "http://user@host/"},
      {"https://user@host/a.gz", "https://user@host/a.gz", "https://user@host/a.gz"},
      {"https://host/a.gz", "https://host/a.gz", "https://host/a.gz"},
      {"https://host:443/a.gz", "https://host:443/a.gz", "https://host:443/a.gz"},
      // Colons and at signs after the authority are the path's and the query's.
      {"https://host/a:b@c.gz", "https://host/a:b@c.gz", "https://host/a:b@c.gz"},
      {"https://host?k=a:b@c", "https://host?k=a:b@c", "https://host?k=a:b@c"},
      {"https://host#a:b@c", "https://host#a:b@c", "https://host#a:b@c"},
      {"/relative//x:y@z", "/relative//x:y@z", "/relative//x:y@z"},
      {"", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(ShownUrl(row.url), row.shown);
    EXPECT_EQ(UrlWithoutPassword(row.url), row.kept);
  }
}

TEST(CredentialsOfTest, Forms) {
  struct Row {
    const char* url;
    std::optional<UrlCredentials> credentials;
  };
  const Row rows[] = {
      {"http://me:secret@host/a.gz", UrlCredentials{"me", "secret"}},
      {"https://me:secret@host:8443", UrlCredentials{"me", "secret"}},
      {"http://me@host/a.gz", UrlCredentials{"me", ""}},
      {"http://me:@host/", UrlCredentials{"me", ""}},
      {"http://:secret@host/", UrlCredentials{"", "secret"}},
      {"http://me:p%40ss%3A1@host/", UrlCredentials{"me", "p@ss:1"}},
      {"http://m%C3%A9:x%2Fy@host/", UrlCredentials{"m\xc3\xa9", "x/y"}},
      {"http://me:100%@host/", UrlCredentials{"me", "100%"}},
      {"http://me:%4@host/", UrlCredentials{"me", "%4"}},
      {"http://me:%zz@host/", UrlCredentials{"me", "%zz"}},
      {"http://me:se@cret@host/", UrlCredentials{"me", "se@cret"}},
      {"http://me:a:b@host/", UrlCredentials{"me", "a:b"}},
      {"http://host/a:b@c.gz", std::nullopt},
      {"http://host/", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(CredentialsOf(row.url), row.credentials);
  }
}

}  // namespace
