// The user part of a URL's authority: between "//" and the last "@"
// before the path, the query or the fragment. The last "@", so that a
// password with an "@" of its own is hidden whole.
#include "download/shown_url.h"

#include <optional>

#include "textconv/text_ops.h"

namespace {

// The user part of `url`, between "//" and its "@": the offsets of its
// first byte and of the "@"; nothing when there is none.
struct UserSpan {
  std::size_t from = 0, at = 0;
};

std::optional<UserSpan> FindUserPart(std::string_view url) {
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
  return UserSpan{authority, authority + at};
}

// Where the password of `url` lies: the offsets of its ':' and of the '@'
// that ends the user part; nothing when there is no password.
struct PasswordSpan {
  std::size_t colon = 0, at = 0;
};

std::optional<PasswordSpan> FindPassword(std::string_view url) {
  const std::optional<UserSpan> user = FindUserPart(url);
  if (!user) return std::nullopt;
  const auto colon = url.substr(user->from, user->at - user->from).find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return PasswordSpan{user->from + colon, user->at};
}

// %XX as the byte it names; a "%" without two hex digits after it stays.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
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

std::optional<UrlCredentials> CredentialsOf(std::string_view url) {
  const std::optional<UserSpan> span = FindUserPart(url);
  if (!span) return std::nullopt;
  const std::string_view part = url.substr(span->from, span->at - span->from);
  const auto colon = part.find(':');
  UrlCredentials credentials{PercentDecoded(part.substr(0, colon)), ""};
  if (colon != std::string_view::npos) credentials.password = PercentDecoded(part.substr(colon + 1));
  return credentials;
}
