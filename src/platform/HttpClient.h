// The HTTP client behind HttpFetch and HttpGetBytes: WinInet on Windows,
// libcurl elsewhere. One call is one exchange; both backends behave alike as
// far as the program can see (redirects, no stored cookies, raw headers).
#pragma once

#include "base/Text.h"
#include "platform/ByteStream.h"

namespace platform {

struct HttpRequest {
    Text verb = "GET";
    Text host;  // lower-cased, without the port
    int port = 80;
    Text path = "/";      // as sent in the request line
    bool secure = false;  // TLS
    Text agent;
    Text proxy;    // "host:port", empty for a direct connection
    Text headers;  // CRLF-separated lines, no trailing CRLF
    Bytes body;
    bool sendBody = false;  // POST: send `body`, even when empty
    bool noRedirect = false;
    bool http10 = false;   // "HTTP/1.0" instead of "HTTP/1.1"
    bool needFile = true;  // WinInet: keep a file of the body; else never cache
    int connectTimeoutMs = 10000;
    int requestTimeoutMs = 30000;  // nothing moved for this long: give up
    int deadlineMs = 60000;        // the whole exchange, redirects included
    int maxRedirects = 20;
    // A longer body fails the exchange (see HttpResponse); reading stops
    // as soon as it is known to be longer.
    std::size_t maxBodyBytes = std::size_t{1} << 20;
    Text user, password;  // credentials of the address, if any
    // Size of each read of the body: fixed, or (0) the declared length plus 1
    // up to 100 KiB, and 10 KiB when no length is declared.
    std::size_t chunkSize = 1024;
};

// Why an exchange gave no whole answer, for the log and the user.
// InsecureRedirect: an https answer sent the request on to plain http, which
// would hand what the caller trusts as https to anyone on the way.
enum class HttpFailure {
    None,
    CannotConnect,
    TimedOut,
    Cut,
    TooLarge,
    TooManyRedirects,
    Certificate,
    InsecureRedirect,
    Other
};

// A body over its cap, a redirect loop, a refused redirect or a missed
// deadline leave `body` and `rawHeaders` empty: the exchange looks like one
// with a server that never answered.
struct HttpResponse {
    bool opened = false;  // false: nothing was sent and nothing is known
    Bytes body;           // what was read, whatever the status
    // The last response's header block as WinInet gives it: the status line
    // and one line a header, each ended by CR LF, then a final CR LF.
    Text rawHeaders;
    HttpFailure failure = HttpFailure::None;
    TlsFailure certificate = TlsFailure::None;  // with HttpFailure::Certificate
    unsigned long systemError = 0;              // the backend's own code, when it gave one
    // Where the last request of the exchange went, after any redirects:
    // "http[s]://host:port/path" as the request's own address is written
    // when no redirect was followed.
    Text finalUrl;
};

HttpResponse SendHttpRequest(const HttpRequest& request);

}  // namespace platform
