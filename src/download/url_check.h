// Whether an address can be asked at all: given to --url, or met in a
// redirect's Location. Pure; UrlScheme and ResolveLocation (update.h) find
// the scheme and the address a Location leads to.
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
