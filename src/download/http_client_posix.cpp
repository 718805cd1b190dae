// The HTTP seam through libcurl. curl reads http_proxy, https_proxy and
// no_proxy from the environment itself and checks certificates against the
// system's store unless another CA file is given.
#include <curl/curl.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "download/header_line.h"
#include "download/http_client.h"

namespace {

struct Transfer {
  HttpBody& body;
  HttpResult result;
  CURL* curl = nullptr;
  std::size_t header_bytes = 0;  // of every answer on the way
  bool headers_too_large = false;
};

// Header lines of every answer on the way, counted against the bound:
// libcurl's own (300 kB) ends in an error that reads like a cut transfer;
// this one is told apart, and is the same as WinHTTP's.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  transfer.header_bytes += line.size();
  if (transfer.header_bytes > kMostHeaderBytes) {
    transfer.headers_too_large = true;
    return 0;
  }
  ReadHeaderLine(line, transfer.result.head);
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (!transfer.result.started) {
    transfer.result.started = true;
    if (!transfer.body.Start(transfer.result.head)) return CURL_WRITEFUNC_ERROR;
  }
  return transfer.body.Take(data, size * count) ? size * count : CURL_WRITEFUNC_ERROR;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::optional<std::int64_t> whole;
  if (total > 0) whole = total;
  return transfer.body.Continue(now, whole) ? 0 : 1;
}

HttpFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return HttpFailure::kNone;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::kConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::kTimeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return HttpFailure::kCertificate;
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpFailure::kStopped;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
      return HttpFailure::kTransfer;
    default:
      return HttpFailure::kOther;
  }
}

class CurlHttpClient final : public HttpClient {
 public:
  HttpResult Get(const HttpRequest& request, HttpBody& body) override {
    static std::once_flag initialized;
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Transfer transfer{body, {}, curl_easy_init()};
    if (transfer.curl == nullptr) {
      transfer.result.failure = HttpFailure::kOther;
      transfer.result.error_text = "libcurl could not start";
      return transfer.result;
    }
    CURL* curl = transfer.curl;
    char error[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    if (!request.if_none_match.empty()) {
      headers = curl_slist_append(headers, ("If-None-Match: " + request.if_none_match).c_str());
    }
    if (!request.if_modified_since.empty()) {
      headers =
          curl_slist_append(headers, ("If-Modified-Since: " + request.if_modified_since).c_str());
    }
    if (request.range_from && !request.if_range.empty()) {
      headers = curl_slist_append(headers, ("If-Range: " + request.if_range).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The file is gzip as stored: no Accept-Encoding, so no server unpacks
    // or repacks it on the way.
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connect_timeout_seconds * 1000));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.stall_bytes_per_second);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(request.stall_seconds + 0.5)));
    // A second past the limit: the body's Continue, asked at least once a
    // second, ends the transfer at the limit itself; this bounds what it
    // cannot see.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::ceil(request.max_seconds * 1000)) + 1000L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file.c_str());
    if (request.range_from) {
      const std::string range = std::to_string(*request.range_from) + "-";
      curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(curl);
    transfer.result.failure =
        transfer.headers_too_large ? HttpFailure::kHeadersTooLarge : FailureOf(code);
    if (code != CURLE_OK && !transfer.headers_too_large) {
      transfer.result.error_text = error[0] != '\0' ? error : curl_easy_strerror(code);
    }
    // A 3xx or a 304 with no body never called Start.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return transfer.result;
  }
};

}  // namespace

std::unique_ptr<HttpClient> MakeHostHttpClient() { return std::make_unique<CurlHttpClient>(); }
