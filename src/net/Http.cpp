/*
 * Makes HTTP requests in two styles that share one sending step, Exchange, which also logs the
 * request and fills an HttpOutcome. HttpFetch carries a conversation in an HttpCall: it completes
 * the headers, sends, and stores the response headers and merged cookies back for the next call.
 * HttpGet keeps nothing between calls and takes user and password from the address itself. Both
 * hand back an empty body when no connection was made, so a caller must look at the outcome, which
 * DescribeHttpFailure turns into text, to tell a failure from an empty document.
 */
#include "net/Http.h"

#include <chrono>

#include "base/Log.h"
#include "base/TextHelpers.h"
#include "base/Url.h"
#include "platform/CodePage.h"
#include "platform/HttpClient.h"

const char* const kDefaultAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; 2Pac; .NET CLR 2.0.50727; .NET CLR 3.0.04506.648; "
    ".NET CLR 3.5.21022)";

namespace {

const char* const kPlainAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// Counts the terminating zero, so the longest header block that fits is 4999 bytes.
constexpr std::size_t kHeaderBuffer = 5000;


int StatusOf(const Text& rawHeaders) {
    // "HTTP/1.1 404 Not Found"
    const std::size_t space = rawHeaders.find(' ');
    if (rawHeaders.compare(0, 5, "HTTP/") != 0 || space == Text::npos) return 0;
    const Text code = rawHeaders.substr(space + 1, 3);
    // The digit check comes before std::stoi, which would throw on text that is no number. An
    // unreadable status line gives 0, which the rest of the code takes as no answer.
    return code.size() == 3 && code.find_first_not_of("0123456789") == Text::npos ? std::stoi(code) : 0;
}

const char* FailureName(platform::HttpFailure failure) {
    switch (failure) {
        case platform::HttpFailure::None:
            return "";
        case platform::HttpFailure::CannotConnect:
            return "cannot connect";
        case platform::HttpFailure::TimedOut:
            return "timed out";
        case platform::HttpFailure::Cut:
            return "connection cut";
        case platform::HttpFailure::TooLarge:
            return "body too large";
        case platform::HttpFailure::TooManyRedirects:
            return "too many redirects";
        case platform::HttpFailure::Certificate:
            return "certificate refused";
        case platform::HttpFailure::InsecureRedirect:
            return "redirect from https to http refused";
        case platform::HttpFailure::Other:
            break;
    }
    // Reached by Other, and by a value outside the enum; there is no default label, so a compiler
    // can warn when a new failure is added without a name.
    return "failed";
}

// Sends `request`, tells how it went in `outcome` and logs it (the address
// as RedactedAddress shows it: queries may carry signed tokens).
platform::HttpResponse Exchange(const platform::HttpRequest& request, HttpOutcome& outcome) {
    const auto started = std::chrono::steady_clock::now();
    platform::HttpResponse response = platform::SendHttpRequest(request);
    // Cleared first, so nothing from an earlier exchange remains when the caller reuses the same
    // outcome.
    outcome = HttpOutcome();
    // Set even when the server never answered: it separates a request that failed from one that
    // was not sent for want of a host.
    outcome.made = true;
    outcome.status = StatusOf(response.rawHeaders);
    outcome.bytes = response.body.size();
    // Covers the whole SendHttpRequest call, not just the wait for the first byte. The steady
    // clock keeps a change of the system time out of the figure.
    outcome.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    outcome.failure = static_cast<int>(response.failure);
    outcome.certificate = static_cast<int>(response.certificate);
    outcome.systemError = response.systemError;
    Text line = request.verb + " " +
                RedactedAddress((request.secure ? "https://" : "http://") + request.host + ":" +
                                std::to_string(request.port) + request.path) +
                " -> ";
    line += outcome.status ? std::to_string(outcome.status) : Text("no answer");
    line += ", " + std::to_string(outcome.bytes) + " bytes, " + std::to_string(outcome.milliseconds) + " ms";
    if (response.failure != platform::HttpFailure::None) line += ", " + Text(FailureName(response.failure));
    if (response.failure == platform::HttpFailure::Certificate)
        line += " (" + platform::DescribeTlsFailure(response.certificate) + ")";
    if (response.systemError) line += ", error " + std::to_string(response.systemError);
    Log("http", line);
    // Where a redirected request ended; otherwise the line above says it.
    const Text asked =
        (request.secure ? "https://" : "http://") + request.host + ":" + std::to_string(request.port) + request.path;
    if (!response.finalUrl.empty() && response.finalUrl != asked)
        Log("http", "ended at " + RedactedAddress(response.finalUrl));
    return response;
}

void ApplyLimits(platform::HttpRequest& request, const HttpTimeouts& timeouts, std::size_t maxBodyBytes) {
    request.connectTimeoutMs = timeouts.connectMs;
    request.requestTimeoutMs = timeouts.requestMs;
    request.deadlineMs = timeouts.deadlineMs;
    request.maxRedirects = kMaxRedirects;
    request.maxBodyBytes = maxBodyBytes;
}

}  // namespace


// The order of the tests decides which cause is told. A status of 400 or more wins over a transfer
// failure, so a 404 whose body was cut reads as the 404, while a 200 that was cut reads as a
// broken connection. Empty text means success: no failure and a status from 1 to 399.
Text DescribeHttpFailure(const HttpOutcome& outcome) {
    if (!outcome.made) return Gbk("未设置服务器");
    if (outcome.status >= 400) return Gbk("服务器返回 ") + std::to_string(outcome.status);
    switch (static_cast<platform::HttpFailure>(outcome.failure)) {
        case platform::HttpFailure::None:
            return outcome.status ? Text() : Gbk("服务器无应答");
        case platform::HttpFailure::CannotConnect:
            return Gbk("无法连接服务器");
        case platform::HttpFailure::TimedOut:
            return Gbk("连接超时");
        case platform::HttpFailure::Cut:
            return Gbk("连接中断");
        case platform::HttpFailure::TooLarge:
            return Gbk("服务器回复过大");
        case platform::HttpFailure::TooManyRedirects:
            return Gbk("重定向过多");
        case platform::HttpFailure::Certificate:
            return platform::DescribeTlsFailure(static_cast<platform::TlsFailure>(outcome.certificate));
        case platform::HttpFailure::InsecureRedirect:
            return Gbk("不安全的跳转");
        case platform::HttpFailure::Other:
            break;
    }
    return Gbk("网络错误");
}

HttpTimeouts HttpTimeoutsFrom(const Settings& settings) {
    // Matched by position: connect, request, deadline. The order must stay that of the
    // HttpTimeouts fields.
    return HttpTimeouts{settings.connectTimeoutMs, settings.requestTimeoutMs, settings.requestDeadlineMs};
}

Text RequestAgent(const Text& extraHeaders) {
    const int at = FindText(extraHeaders, "User-Agent:", 1, true);
    if (at == -1) return kDefaultAgent;
    // Needs a line break after the value, so it finds nothing when the agent is the last line; the
    // fallback below handles that case.
    const Text agent = TrimSpaces(ExtractBetween(extraHeaders, "User-Agent:", "\r\n", 1, true));
    if (!agent.empty()) return agent;
    // The line is the last one. Its value runs to the end of the text; the
    // value after the text's first colon could belong to an earlier line and
    // would carry its line break into the agent.
    return TrimSpaces(MidText(extraHeaders, at + 11, static_cast<int>(extraHeaders.size())));
}

// Adds a header when the caller has not given it, so the caller's own values win. Each addition
// brings its line break in front, so `extraHeaders` should not end in one, or an empty line would
// appear in the middle of the block.
Text CompleteRequestHeaders(const Text& extraHeaders, const Text& url, const Text& cookies) {
    Text headers = extraHeaders;
    // Must come first: it handles empty headers, and once a Referer is present the lines below can
    // put "\r\n" in front without checking.
    if (FindText(headers, "Referer:") == -1) headers += (headers.empty() ? "Referer: " : "\r\nReferer: ") + url;
    if (FindText(headers, "Accept:") == -1) headers += "\r\nAccept: */*";
    if (FindText(headers, "Accept-Language:") == -1) headers += "\r\nAccept-Language: zh-cn";
    if (FindText(headers, "Content-Type:") == -1) headers += "\r\nContent-Type: application/x-www-form-urlencoded";
    if (!cookies.empty()) headers += "\r\nCookie: " + cookies;
    return headers;
}

// A block that does not fit is replaced as a whole, not cut, so the scan that follows finds no
// cookies in it. The status is unaffected, because Exchange reads it from the raw headers.
Text FitResponseHeaders(const Text& rawHeaders) {
    // The block, its terminating zero included, must fit the buffer; a failed
    // query leaves the buffer as it was filled: all spaces.
    if (rawHeaders.empty() || rawHeaders.size() + 1 > kHeaderBuffer) return Text(kHeaderBuffer, ' ');
    return rawHeaders;
}

void ScanResponseHeaders(const Text& responseHeaders, HttpCall& call) {
    call.location.clear();
    Text cookies;
    for (const Text& line : SplitText(responseHeaders, "\r\n")) {
        if (FindText(line, "Location:") != -1) call.location = ValueAfterColon(line);
        // Keeps the part before the first ";" and drops the attributes: "Set-Cookie: a=1; Path=/"
        // adds "a=1; ".
        if (FindText(line, "Set-Cookie") != -1)
            cookies += TrimSpaces(ExtractBetween(line, "Set-Cookie:", ";", 1, true)) + "; ";
    }
    call.responseCookies = LeftText(cookies, static_cast<int>(cookies.size()) - 2);
    // Without a Location line the field holds the whole header block, so a filled `location` does
    // not prove a redirect.
    if (call.location.empty()) call.location = responseHeaders;
    MergeCookies(call.cookies, call.responseCookies);
}

// New cookies come first, and an old one is added when no new one has its name. With old "a=1;
// b=2; c=5" and new "b=3; c=deleted" the list becomes b=3, c=deleted, a=1, and the result "b=3;
// a=1". `newCookies` is changed too: it comes back without its spaces.
void MergeCookies(Text& cookies, Text& newCookies) {
    cookies = RemoveSpaces(cookies);
    newCookies = RemoveSpaces(newCookies);
    const std::vector<Text> old = SplitText(cookies, ";");
    std::vector<Text> merged = SplitText(newCookies, ";");
    for (const Text& item : old)
        if (!HasCookie(merged, CookieName(item))) merged.push_back(item);
    Text result;
    for (const Text& item : merged) {
        // Dropped here and not earlier, because the deleted entry must first keep the old cookie
        // of that name out of the list. The size check keeps `size() - 8` from wrapping below
        // zero.
        if (item.size() >= 8 && item.compare(item.size() - 8, 8, "=deleted") == 0) continue;
        result += item + "; ";
    }
    cookies = LeftText(result, static_cast<int>(result.size()) - 2);
}

Bytes HttpFetch(const Text& url, HttpCall& call) {
    platform::HttpRequest request;
    // Method 1 is POST; every other value is sent as GET, without a body.
    request.verb = call.method == 1 ? "POST" : "GET";
    request.agent = RequestAgent(call.extraHeaders);
    request.proxy = call.proxy;
    request.host = UrlHost(url);
    request.port = UrlPort(url);
    request.path = UrlPath(url);
    request.secure = UrlIsHttps(url);
    request.noRedirect = call.noRedirect;
    ApplyLimits(request, call.timeouts, kMaxDocumentBytes);
    // No host (an empty setting) means no request, as with an unreachable server.
    call.outcome = HttpOutcome();
    if (request.host.empty()) return Bytes();

    const Text headers = CompleteRequestHeaders(call.extraHeaders, url, call.cookies);
    request.headers = headers;
    Bytes body = call.postBytes;
    if (call.method == 1) {
        // Bytes take precedence over text, which is used when `postBytes` is empty. A POST with
        // neither still goes out, with an empty body.
        if (body.empty()) body = TextToBytes(call.postText);
        request.body = body;
        request.sendBody = true;
    }
    const platform::HttpResponse response = Exchange(request, call.outcome);
    // From here on `call` is updated. When no connection was opened, its headers, cookies and post
    // data stay as the caller left them, and just the outcome tells what happened.
    if (!response.opened) return Bytes();

    call.extraHeaders = headers;
    if (call.method == 1) call.postBytes = body;
    call.responseHeaders = FitResponseHeaders(response.rawHeaders);
    ScanResponseHeaders(call.responseHeaders, call);
    return response.body;
}

// The HttpCall lives for this one request, so its cookies, response headers and outcome are lost;
// use the other overload when they matter.
Bytes HttpFetch(const Text& url, int method, const Text& postText) {
    HttpCall call;
    call.method = method;
    call.postText = postText;
    return HttpFetch(url, call);
}

// Expects a UTF-8 body: it is converted to GBK whatever charset the response declares.
Text HttpFetchText(const Text& url, HttpCall& call) {
    return Utf8ToGbk(HttpFetch(url, call));
}

Text HttpFetchText(const Text& url, int method, const Text& postText) {
    return Utf8ToGbk(HttpFetch(url, method, postText));
}

// Drops the outcome, so an empty result may be a failure or an empty document.
Bytes HttpGetBytes(const Text& address, const HttpTimeouts& timeouts, std::size_t maxBytes) {
    return HttpGet(address, timeouts, maxBytes).bytes;
}

HttpBody HttpGet(const Text& address, const HttpTimeouts& timeouts, std::size_t maxBytes) {
    HttpBody result;
    if (address.empty()) return result;
    const UrlParts parts = CrackUrl(address);
    // An address that is empty or cannot be taken apart returns before Exchange, so nothing is
    // sent or logged.
    if (!parts.valid) return result;
    platform::HttpRequest request;
    request.host = parts.host;
    request.port = parts.port;
    request.path = parts.path;
    request.secure = parts.secure;
    request.user = parts.user;
    request.password = parts.password;
    request.agent = kPlainAgent;
    request.headers = "Accept: */*";
    request.http10 = true;
    request.needFile = false;
    request.chunkSize = 0;
    ApplyLimits(request, timeouts, maxBytes);
    result.bytes = Exchange(request, result.outcome).body;
    return result;
}
