// The HTTP seam: one GET with optional validators and a byte range, the
// body streamed to the caller. One implementation per platform (libcurl on
// POSIX, WinHTTP on Windows); redirects, retries, the size bound and every
// rule about what an answer means sit above it (update.h), so that a test
// can stand a fake server in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct HttpRequest {
  std::string url;  // http:// or https:// only; the caller checks
  // Validators of the copy the caller holds; empty for none.
  std::string if_none_match;      // an ETag, quotes included
  std::string if_modified_since;  // an HTTP date
  // Bytes from this offset on, with If-Range when `if_range` is given (an
  // ETag or an HTTP date), so that a changed file comes whole.
  std::optional<std::int64_t> range_from;
  std::string if_range;
  std::string ca_file;  // another certificate authority file (PEM); empty: the system's
  std::string user_agent;
  double connect_timeout_seconds = 30;
  // A transfer below `stall_bytes_per_second` for this long is given up.
  double stall_seconds = 60;
  long stall_bytes_per_second = 1000;
  // The time left for the whole request, connecting and every byte of the
  // answer included. The body's Continue decides at that time itself; the
  // client gives up (kTimeout) a second after it, should Continue not be
  // asked.
  double max_seconds = 3600;
};

// The most header bytes an answer may bring (every answer on the way
// counted, a proxy's and a 100 Continue's too): far above any real
// server's few hundred, and what WinHTTP allows by default.
inline constexpr std::size_t kMostHeaderBytes = 64 * 1024;

// What the server said before its body.
struct HttpHead {
  int status = 0;
  std::string etag;
  std::string last_modified;
  std::string content_range;
  std::string location;  // as sent, possibly relative
  std::optional<std::int64_t> content_length;
  // As sent: seconds or an HTTP date (retry_policy.h reads them), and the
  // answer's own date, from which a Retry-After date counts.
  std::string retry_after;
  std::string date;
  bool operator==(const HttpHead&) const = default;
};

// Where the body goes. Start comes once, with the final head, before the
// first byte; a false answer from any call ends the transfer at once
// (HttpFailure::kStopped).
class HttpBody {
 public:
  virtual ~HttpBody() = default;
  virtual bool Start(const HttpHead& head) = 0;
  virtual bool Take(const char* bytes, std::size_t size) = 0;
  // Asked now and then while the transfer runs, also when no byte comes:
  // false stops it (a termination signal).
  virtual bool Continue(std::int64_t received, std::optional<std::int64_t> total) = 0;
};

enum class HttpFailure : std::uint8_t {
  kNone,
  kConnect,      // the host did not resolve or refused, no route
  kTimeout,      // connecting, or the transfer stalled
  kTransfer,     // reset, closed early, a broken answer
  kCertificate,  // TLS: the certificate or the handshake was refused
  kHeadersTooLarge,  // header lines beyond kMostHeaderBytes
  kStopped,      // the body's own answer ended it
  kOther,        // anything else (a bad URL, out of memory)
};

struct HttpResult {
  HttpHead head;  // status 0 when no answer came
  bool started = false;  // HttpBody::Start was called
  HttpFailure failure = HttpFailure::kNone;
  std::string error_text;  // the library's own words, for the message
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // One request, no redirect followed: a 3xx comes back as it is.
  virtual HttpResult Get(const HttpRequest& request, HttpBody& body) = 0;
};

// The platform's client: libcurl on POSIX (the system's certificate store,
// proxies from the environment as curl reads them), WinHTTP on Windows.
// Made once, in main().
std::unique_ptr<HttpClient> MakeHostHttpClient();
