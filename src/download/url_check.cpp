// The address check: the scheme, the authority's host and port, and the
// bytes no address holds (a control byte would reach a request line or a
// terminal as it stands); a Location resolved against the address it came
// from.
#include "download/url_check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "download/server_text.h"
#include "download/shown_url.h"
#include "textconv/whole_number.h"

// Decides whether an address can be asked and where a redirect leads, working on text alone.
// Faults come back as words for a message, with "" for none. A Location is first made absolute by
// ResolveLocation; RedirectFault then puts the result through the same UrlFault check and adds the
// rules that hold for redirects only. UrlScheme serves them all and gives lower case, so schemes
// compare directly.
std::string UrlFault(std::string_view url) {
  const std::string scheme = UrlScheme(url);
  if ((scheme != "http" && scheme != "https") || url.substr(scheme.size(), 3) != "://") {
    return "is not an http or https address";
  }
  const bool unusable = std::any_of(url.begin(), url.end(), [](char c) {
    // As a signed char, a byte above 0x7f would be negative and count as a control byte.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
  if (unusable) return "holds a control byte or a blank";
  std::string_view authority = url.substr(scheme.size() + 3);
  // Cut before the search for @, so that an @ in the path or query is not taken for the end of a
  // password.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // user:password@ comes before the host; the last @ ends it.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // A bracketed host holds colons of its own, so the port is sought after the bracket:
  // "[::1]:8080" gives "::1" and "8080".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return "names no host";
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return "names no host";
    if (!after.empty()) port = after.substr(1);
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return "names no host";
  // "host:" with nothing after the colon is the scheme's own port.
  if (!port.empty()) {
    // Five digits at most, so "00080" is port 80 but "000080" is refused.
    const auto number = port.size() <= 5 ? WholeNumber<std::uint32_t>(port) : std::nullopt;
    if (!number || *number < 1 || *number > 65535) {
      return "has a port that is not a number from 1 to 65535";
    }
  }
  return "";
}

std::string UrlScheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  std::string scheme;
  for (const char c : url.substr(0, colon)) {
    // A slash ends the hope of a scheme, so "x/y:z" has none; "a.org:80" does yield "a.org", which
    // UrlFault then refuses.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return "";
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : "";
}

std::string ResolveLocation(std::string_view base, std::string_view location) {
  if (!UrlScheme(location).empty()) return std::string(location);
  const std::string scheme = UrlScheme(base);
  if (location.starts_with("//")) return scheme + ":" + std::string(location);
  // The search for the path starts behind "://", whose own slashes would otherwise be found first.
  const auto authority = base.find("://");
  const std::size_t path_at =
      authority == std::string_view::npos ? base.size() : base.find('/', authority + 3);
  const std::string_view origin = base.substr(0, path_at);
  if (location.starts_with('/')) return std::string(origin) + std::string(location);
  std::string_view path = path_at == std::string_view::npos ? "/" : base.substr(path_at);
  // A slash inside the query must not pass for the folder's end: "/x/y.gz?d=/a" is cut to
  // "/x/y.gz", whose folder is "/x/".
  path = path.substr(0, path.find_first_of("?#"));
  const auto slash = path.rfind('/');
  return std::string(origin) + std::string(path.substr(0, slash + 1)) + std::string(location);
}

std::string RedirectFault(std::string_view from, std::string_view to) {
  std::string fault = UrlFault(to);
  // UrlFault lets bytes above 0x7f pass; here an address that escaping would change is refused.
  if (fault.empty() && ShownServerText(to) != to) fault = "holds a byte that is not ASCII";
  if (!fault.empty()) return "redirected to " + ShownServerText(ShownUrl(to)) + ", which " + fault;
  // Only the step down is refused; from http up to https the redirect may be followed.
  if (UrlScheme(from) == "https" && UrlScheme(to) == "http") {
    return "redirected from https down to http (" + ShownUrl(to) + "), refused";
  }
  return "";
}
