// A URL as the program shows and keeps it: never with the password that
// its user part may carry (`http://user:secret@host/`), which cron would
// mail with every message. Pure; escaping what a server sent is left to
// the messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The URL for a message or `--json`: the password replaced by "***",
// everything else as it stands.
//   "http://user:secret@host/a.gz" -> "http://user:***@host/a.gz"
//   "https://user@host/a.gz"       -> "https://user@host/a.gz"
//   "https://host/a.gz?k=a:b@c"    -> "https://host/a.gz?k=a:b@c"
std::string ShownUrl(std::string_view url);

// The URL without its password, as the state file keeps it: a copy is the
// same address's whatever password fetched it.
//   "http://user:secret@host/a.gz" -> "http://user@host/a.gz"
std::string UrlWithoutPassword(std::string_view url);

// The user and the password of a URL's user part, each %XX decoded, as a
// client sends them in a Basic authorization (libcurl does so itself);
// nothing for a URL without a user part.
//   "http://me:p%40ss@host/a.gz" -> {"me", "p@ss"}
//   "http://me@host/a.gz" -> {"me", ""};  "http://host/a.gz" -> nothing
struct UrlCredentials {
  std::string user, password;
  bool operator==(const UrlCredentials&) const = default;
};
std::optional<UrlCredentials> CredentialsOf(std::string_view url);
