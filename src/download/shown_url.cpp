// The user part of a URL's authority: between "//" and the last "@"
// before the path, the query or the fragment. The last "@", so that a
// password with an "@" of its own is hidden whole.
#include "download/shown_url.h"

#include <optional>

namespace {

// Where the password of `url` lies: the offsets of its ':' and of the '@'
// that ends the user part; nothing when there is no password.
struct PasswordSpan {
  std::size_t colon = 0, at = 0;
};

std::optional<PasswordSpan> FindPassword(std::string_view url) {
  const auto slashes = url.find("//");
  if (slashes == std::string_view::npos) return std::nullopt;
  // A "//" after the first "/", "?" or "#" is in the path: no authority.
  const auto first_path = url.find_first_of("/?#");
  if (first_path != slashes) return std::nullopt;
  const std::size_t authority = slashes + 2;
  const auto end = url.find_first_of("/?#", authority);
  const std::string_view part =
      url.substr(authority, end == std::string_view::npos ? std::string_view::npos : end - authority);
  const auto at = part.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const auto colon = part.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return PasswordSpan{authority + colon, authority + at};
}

std::string Replaced(std::string_view url, std::string_view password) {
  const std::optional<PasswordSpan> span = FindPassword(url);
  if (!span) return std::string(url);
  return std::string(url.substr(0, span->colon)) + std::string(password) +
         std::string(url.substr(span->at));
}

}  // namespace

std::string ShownUrl(std::string_view url) { return Replaced(url, ":***"); }

std::string UrlWithoutPassword(std::string_view url) { return Replaced(url, ""); }
