// Addresses: whether one can be asked at all (given to --url, or met in a
// redirect's Location), its scheme, and where a Location leads. Pure;
// a URL's password is shown_url.h's.
#pragma once

#include <string>
#include <string_view>

// What is wrong with `url` as an address to download from, as words that
// follow it in a message; "" when it is an http or https address with a
// host (and a port of 1 to 65535 when it gives one).
//   "https://a.org/x.gz" -> ""
//   "http://" -> "names no host"
//   "ftp://a.org/x" -> "is not an http or https address"
//   "http://a.org:0/" -> "has a port that is not a number from 1 to 65535"
//   "http://a.org/\x1b[2J" -> "holds a control byte or a blank" (the scheme first)
std::string UrlFault(std::string_view url);

// The scheme of a URL, lower case: "https", "file"; "" when there is none.
std::string UrlScheme(std::string_view url);

// Where a redirect's Location leads from `base`: absolute, "//host/...",
// "/path" or a path relative to the base's folder.
//   ("https://a.org/x/y.gz", "/z.gz") -> "https://a.org/z.gz"
//   ("https://a.org/x/y.gz", "z.gz") -> "https://a.org/x/z.gz"
std::string ResolveLocation(std::string_view base, std::string_view location);

// Why a redirect from `from` to `to` (resolved) is not followed, as the
// words after "<from>: " in a message, `to` shown without its password and
// escaped; "" when it may be followed. Never from https down to http.
//   ("https://a.org/x", "ftp://a.org/y")
//     -> "redirected to ftp://a.org/y, which is not an http or https address"
//   ("https://a.org/x", "http://a.org/y")
//     -> "redirected from https down to http (http://a.org/y), refused"
std::string RedirectFault(std::string_view from, std::string_view to);
