// The HTTP seam through WinHTTP, which every Windows has, so that the .exe
// needs no DLL of its own. Certificates are checked against the Windows
// store, or against the --ca-file authority (the chain checked here); a
// proxy comes from https_proxy / http_proxy and no_proxy as curl reads
// them, else from the system's WinHTTP setting. WinHTTP has no low-rate
// limit: a stall is a receive that waits the stall time for its next
// bytes. Nor has it an overall limit: every wait is cut to the time left,
// and the body's Continue, asked before each read, ends the transfer when
// that time is up.
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "download/http_client.h"
#include "download/shown_url.h"
#include "shell/base/code_page_windows.h"
#include "textconv/whole_number.h"

namespace {

// URLs and header values are ASCII on the wire.
std::wstring Wide(std::string_view text) { return std::wstring(text.begin(), text.end()); }
std::string Narrow(std::wstring_view text) {
  std::string out;
  for (const wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

struct Handle {
  HINTERNET h = nullptr;
  ~Handle() {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
};

// WinHTTP's words for its error, with the number after them, as curl's
// text is given on Linux: "A connection with the server could not be
// established (WinHTTP error 12029)". The 12xxx texts live in winhttp.dll's
// own message table, not the system's (which still words the plain Win32
// errors a call may give). Where the DLL has no table (Wine's has none),
// the number alone: "WinHTTP error 12029".
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string said = length > 0 ? Narrow(std::wstring_view(text, length)) : "";
  if (text != nullptr) LocalFree(text);
  // The table's texts end in a line break, some in a full stop too.
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' ||
                           said.back() == '.')) {
    said.pop_back();
  }
  const std::string number = "WinHTTP error " + std::to_string(error);
  return said.empty() ? number : said + " (" + number + ")";
}

HttpFailure FailureOf(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
      return HttpFailure::kTimeout;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return HttpFailure::kConnect;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return HttpFailure::kCertificate;
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
    case ERROR_WINHTTP_HEADER_COUNT_EXCEEDED:
      return HttpFailure::kHeadersTooLarge;
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return HttpFailure::kTransfer;
    default:
      return HttpFailure::kOther;
  }
}

std::string HeaderOf(HINTERNET request, DWORD which) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return "";
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return "";
  }
  value.resize(size / sizeof(wchar_t));
  return Narrow(value);
}

// The answer's status; 0 when WinHTTP has none.
int StatusOf(HINTERNET request) {
  DWORD status = 0, size = sizeof status;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  return static_cast<int>(status);
}

// "http://proxy:3128/" -> "proxy:3128", as WinHTTP names a proxy.
std::wstring ProxyName(std::string text) {
  if (const auto scheme = text.find("://"); scheme != std::string::npos) text = text.substr(scheme + 3);
  while (!text.empty() && text.back() == '/') text.pop_back();
  return Wide(text);
}

const char* Environment(const char* lower, const char* upper) {
  const char* value = std::getenv(lower);
  if (value == nullptr || *value == '\0') value = std::getenv(upper);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The first certificate of a PEM file; nullptr when there is none.
PCCERT_CONTEXT CertificateFromFile(const std::string& path) {
  FILE* file = _wfopen(Utf16FromCp850(path).c_str(), L"rb");
  if (file == nullptr) return nullptr;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20);) {
    text.append(buffer, n);
  }
  std::fclose(file);
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &size, nullptr, nullptr)) {
    return nullptr;
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &size, nullptr, nullptr)) {
    return nullptr;
  }
  return CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(), size);
}

// Whether the server's certificate chains up to `authority` with nothing
// else wrong (WinHTTP was told to let an unknown root through, and only
// that; the name and the dates it checked itself).
bool ChainsTo(HINTERNET request, PCCERT_CONTEXT authority) {
  PCCERT_CONTEXT server = nullptr;
  DWORD size = sizeof server;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) ||
      server == nullptr) {
    return false;
  }
  HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  bool trusted = false;
  if (extra != nullptr &&
      CertAddCertificateContextToStore(extra, authority, CERT_STORE_ADD_ALWAYS, nullptr)) {
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (CertGetCertificateChain(nullptr, server, nullptr, extra, &para, 0, nullptr, &chain)) {
      const DWORD errors = chain->TrustStatus.dwErrorStatus & ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
      if (errors == 0 && chain->cChain > 0 && chain->rgpChain[0]->cElement > 0) {
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        const PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
        trusted = CertCompareCertificate(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, root->pCertInfo,
                                         authority->pCertInfo) != FALSE;
      }
      CertFreeCertificateChain(chain);
    }
  }
  if (extra != nullptr) CertCloseStore(extra, 0);
  CertFreeCertificateContext(server);
  return trusted;
}

struct Certificate {
  PCCERT_CONTEXT c = nullptr;
  ~Certificate() {
    if (c != nullptr) CertFreeCertificateContext(c);
  }
};

class WinHttpClient final : public HttpClient {
 public:
  HttpResult Get(const HttpRequest& request, HttpBody& body) override {
    HttpResult result;
    Certificate authority;
    if (!request.ca_file.empty()) {
      authority.c = CertificateFromFile(request.ca_file);
      if (authority.c == nullptr) {
        result.failure = HttpFailure::kCertificate;
        result.error_text = request.ca_file + ": no PEM certificate that can be read";
        return result;
      }
    }
    const std::wstring url = Wide(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return Failed(result);
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    const char* proxy = secure ? Environment("https_proxy", "HTTPS_PROXY")
                               : Environment("http_proxy", "HTTP_PROXY");
    std::wstring proxy_name, bypass = L"<local>";
    if (proxy != nullptr) {
      proxy_name = ProxyName(proxy);
      if (const char* none = Environment("no_proxy", "NO_PROXY")) {
        bypass = Wide(none) + L";<local>";
        for (wchar_t& c : bypass) c = c == L',' ? L';' : c;
      }
    }
    Handle session{WinHttpOpen(Wide(request.user_agent).c_str(),
                               proxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY
                                     : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               proxy ? proxy_name.c_str() : WINHTTP_NO_PROXY_NAME,
                               proxy ? bypass.c_str() : WINHTTP_NO_PROXY_BYPASS, 0)};
    if (session.h == nullptr) return Failed(result);
    // A second past the time left, as libcurl is told: Continue decides at
    // the limit itself where it is asked.
    const int left_ms = static_cast<int>(std::ceil(request.max_seconds * 1000)) + 1000;
    const int connect_ms =
        std::min(static_cast<int>(request.connect_timeout_seconds * 1000), left_ms);
    const int stall_ms = std::min(static_cast<int>(request.stall_seconds * 1000), left_ms);
    WinHttpSetTimeouts(session.h, connect_ms, connect_ms, stall_ms, stall_ms);
    Handle connection{WinHttpConnect(session.h, host.c_str(), parts.nPort, 0)};
    if (connection.h == nullptr) return Failed(result);
    Handle call{WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   secure ? WINHTTP_FLAG_SECURE : 0)};
    if (call.h == nullptr) return Failed(result);
    // Redirects are the caller's, by its rules.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(call.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    // Every header line of the answer, however slowly it comes, within the
    // time left; and no more of them than the bound both clients share.
    DWORD response_ms = static_cast<DWORD>(left_ms);
    WinHttpSetOption(call.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_ms,
                     sizeof response_ms);
    DWORD most_header_bytes = static_cast<DWORD>(kMostHeaderBytes);
    WinHttpSetOption(call.h, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &most_header_bytes,
                     sizeof most_header_bytes);
    // The URL's user and password, as libcurl sends them: Basic, with the
    // first request (WinHTTP sends no user part of a URL by itself). Byte
    // for byte as the URL gave them once decoded; WinHTTP makes the bytes
    // of the header from these again.
    const std::optional<UrlCredentials> credentials = CredentialsOf(request.url);
    const std::wstring user = credentials ? Wide(credentials->user) : L"";
    const std::wstring password = credentials ? Wide(credentials->password) : L"";
    const auto set_credentials = [&] {
      return !credentials ||
             WinHttpSetCredentials(call.h, WINHTTP_AUTH_TARGET_SERVER, WINHTTP_AUTH_SCHEME_BASIC,
                                   user.c_str(), password.c_str(), nullptr) != FALSE;
    };
    if (!set_credentials()) return Failed(result);
    if (authority.c != nullptr && secure) {
      // Another authority: WinHTTP lets an unknown root through, and the
      // chain is checked against that authority below, before any byte of
      // the body is taken.
      DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      WinHttpSetOption(call.h, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }

    std::wstring headers;
    if (!request.if_none_match.empty()) headers += L"If-None-Match: " + Wide(request.if_none_match) + L"\r\n";
    if (!request.if_modified_since.empty()) {
      headers += L"If-Modified-Since: " + Wide(request.if_modified_since) + L"\r\n";
    }
    if (request.range_from) {
      headers += L"Range: bytes=" + std::to_wstring(*request.range_from) + L"-\r\n";
      if (!request.if_range.empty()) headers += L"If-Range: " + Wide(request.if_range) + L"\r\n";
    }
    const auto send = [&] {
      return WinHttpSendRequest(call.h,
                                headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                headers.empty() ? 0 : static_cast<DWORD>(-1L),
                                WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
             WinHttpReceiveResponse(call.h, nullptr);
    };
    if (!send()) return Failed(result);
    // A WinHTTP that keeps the credentials for the server's challenge gets
    // a 401 first: the request goes once more with them, as Basic if the
    // server asks for it.
    DWORD schemes = 0, first = 0, target = 0;
    if (credentials && StatusOf(call.h) == 401 &&
        WinHttpQueryAuthSchemes(call.h, &schemes, &first, &target) &&
        (schemes & WINHTTP_AUTH_SCHEME_BASIC) != 0) {
      if (!set_credentials() || !send()) return Failed(result);
    }
    if (authority.c != nullptr && secure && !ChainsTo(call.h, authority.c)) {
      result.failure = HttpFailure::kCertificate;
      result.error_text = "the server's certificate is not signed by " + request.ca_file;
      return result;
    }
    // Where WinHTTP took more header bytes than it was told to, the bound
    // holds here.
    DWORD raw_size = 0;
    WinHttpQueryHeaders(call.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        nullptr, &raw_size, WINHTTP_NO_HEADER_INDEX);
    if (raw_size / sizeof(wchar_t) > kMostHeaderBytes) {
      result.failure = HttpFailure::kHeadersTooLarge;
      return result;
    }
    HttpHead& head = result.head;
    head.status = StatusOf(call.h);
    head.etag = HeaderOf(call.h, WINHTTP_QUERY_ETAG);
    head.last_modified = HeaderOf(call.h, WINHTTP_QUERY_LAST_MODIFIED);
    head.content_range = HeaderOf(call.h, WINHTTP_QUERY_CONTENT_RANGE);
    head.location = HeaderOf(call.h, WINHTTP_QUERY_LOCATION);
    head.retry_after = HeaderOf(call.h, WINHTTP_QUERY_RETRY_AFTER);
    head.date = HeaderOf(call.h, WINHTTP_QUERY_DATE);
    const std::string length = HeaderOf(call.h, WINHTTP_QUERY_CONTENT_LENGTH);
    // As libcurl's side reads it: a whole number of bytes, or none.
    if (const auto bytes = WholeNumber<std::int64_t>(length); bytes && *bytes >= 0) {
      head.content_length = bytes;
    }
    if (head.status == 304 || (head.status >= 300 && head.status < 400)) return result;

    result.started = true;
    if (!body.Start(head)) {
      result.failure = HttpFailure::kStopped;
      return result;
    }
    std::int64_t received = 0;
    static char buffer[1 << 16];
    for (;;) {
      if (!body.Continue(received, head.content_length)) {
        result.failure = HttpFailure::kStopped;
        return result;
      }
      DWORD read = 0;
      if (!WinHttpReadData(call.h, buffer, sizeof buffer, &read)) return Failed(result);
      if (read == 0) break;
      received += read;
      if (!body.Take(buffer, read)) {
        result.failure = HttpFailure::kStopped;
        return result;
      }
    }
    if (head.content_length && received < *head.content_length) {
      result.failure = HttpFailure::kTransfer;
      result.error_text = "the connection closed after " + std::to_string(received) + " of " +
                          std::to_string(*head.content_length) + " bytes";
    }
    return result;
  }

 private:
  static HttpResult Failed(HttpResult& result) {
    const DWORD error = GetLastError();
    result.failure = FailureOf(error);
    result.error_text = ErrorText(error);
    return result;
  }
};

}  // namespace

std::unique_ptr<HttpClient> MakeHostHttpClient() { return std::make_unique<WinHttpClient>(); }
