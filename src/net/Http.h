// The program's HTTP request routine: one complete exchange, synchronous on
// the calling thread, with browser-like default headers and cookies handled
// by the caller instead of a cookie store. Status codes are not examined: an
// error page's body is returned like any other.
#pragma once

#include <cstddef>

#include "base/Text.h"
#include "platform/Settings.h"

// Timeouts of a request, in milliseconds: connecting, a server that sends
// nothing for `requestMs`, and the whole request however slowly it trickles
// in (`deadlineMs`, redirects included); a request past its deadline is a
// failure. Every request carries the settings' own; tests shorten them.
struct HttpTimeouts {
    int connectMs = 10000;
    int requestMs = 30000;
    int deadlineMs = 60000;
};
HttpTimeouts HttpTimeoutsFrom(const Settings& settings);

// How a request went, handed back with its body for the reasons shown
// beside a failure. Requests are logged as they end.
struct HttpOutcome {
    bool made = false;  // a request was attempted
    int status = 0;     // of the last response; 0 when none came
    std::size_t bytes = 0;
    long long milliseconds = 0;
    int failure = 0;      // platform::HttpFailure
    int certificate = 0;  // platform::TlsFailure, for a refused certificate
    unsigned long systemError = 0;
};

// Arguments 2 to 11 of a fetch. Every field left at its default is an absent
// argument; the out fields are written only when the request could be opened.
struct HttpCall {
    int method = 0;           // 0 = GET, 1 = POST
    Text postText;            // the body when postBytes is empty
    Text cookies;             // in/out: "a=1; b=2", merged with the response's
    Text responseCookies;     // out: the cookies the response set
    Text extraHeaders;        // in/out: CRLF-separated lines; out: what was sent
    Text location;            // out: the redirect target, else the raw headers
    bool noRedirect = false;  // do not follow redirects
    Bytes postBytes;          // in/out: the body; set from postText when empty
    Text proxy;               // "host:port" of an HTTP proxy, empty for direct
    Text responseHeaders;     // out: the raw response header block
    HttpOutcome outcome;      // out: how the request went, whether or not it opened
    HttpTimeouts timeouts;    // the settings' own, where the caller has them
};

Bytes HttpFetch(const Text& url, HttpCall& call);
Bytes HttpFetch(const Text& url, int method = 0, const Text& postText = Text());
// The same, with the body converted from UTF-8 to a program text.
Text HttpFetchText(const Text& url, HttpCall& call);
Text HttpFetchText(const Text& url, int method = 0, const Text& postText = Text());

// The largest bodies taken, in bytes. A fetched text costs several times its
// size once converted, and every caller holds it whole: a body over its cap
// ends the request as a failure (empty, as from an unreachable server), and
// the transfer stops there instead of reading the rest.
constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 20;  // pages, replies, documents
constexpr std::size_t kMaxPictureBytes = std::size_t{8} << 20;   // pictures

// A plain GET of a whole body (HTTP/1.0, "Accept: */*", never from a cache);
// empty on any failure, and for an empty address without any request. The
// configuration document passes kMaxDocumentBytes.
Bytes HttpGetBytes(const Text& address, const HttpTimeouts& timeouts, std::size_t maxBytes = kMaxPictureBytes);
// The same, with how the request went.
struct HttpBody {
    Bytes bytes;
    HttpOutcome outcome;
};
HttpBody HttpGet(const Text& address, const HttpTimeouts& timeouts, std::size_t maxBytes = kMaxPictureBytes);

// The reason in Chinese ("服务器返回 404", "连接超时"...); empty when the
// request was answered with a status below 400.
Text DescribeHttpFailure(const HttpOutcome& outcome);


// Redirects followed before a request gives up (a loop would run forever).
constexpr int kMaxRedirects = 20;

// The pieces of a fetch that do not touch the network.

// Step 6: the header text as sent, from the caller's extra headers.
Text CompleteRequestHeaders(const Text& extraHeaders, const Text& url, const Text& cookies);
// The agent: the caller's "User-Agent:" line when there is one, else ours.
Text RequestAgent(const Text& extraHeaders);
// The response-headers text from the raw header block: a block that does not
// fit the 5000-byte buffer (terminator included) becomes 5000 spaces.
Text FitResponseHeaders(const Text& rawHeaders);
// Steps 11 to 14: location and cookies from the response headers.
void ScanResponseHeaders(const Text& responseHeaders, HttpCall& call);
// Merges `newCookies` into `cookies` (new values win, "=deleted" removes);
// both lose their spaces.
void MergeCookies(Text& cookies, Text& newCookies);

extern const char* const kDefaultAgent;
