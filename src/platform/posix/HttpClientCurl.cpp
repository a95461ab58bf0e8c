// libcurl backend of the HTTP client. It reproduces what WinInet shows the
// program: redirects followed unless switched off, no cookie store, and the
// raw header block of the last response only.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/HttpClient.h"
#include "platform/posix/OpenSslFailure.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

struct Exchange {
    HttpResponse response;
    std::size_t maxBodyBytes = 0;
    bool tooLarge = false;
    // Redirects: whether they are followed, whether the response being read
    // came over TLS and is one (3xx), and a Location from https to http seen.
    bool following = false;
    bool secure = false;
    bool redirecting = false;
    bool insecureRedirect = false;
    bool idle = false;  // ended after nothing moved for the request timeout
    int requestTimeoutMs = 0;
    Clock::time_point lastProgress = Clock::now();
    curl_off_t lastNow = 0;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    // Past the cap the transfer stops here: a short count makes curl abort.
    if (size * count > exchange->maxBodyBytes - exchange->response.body.size()) {
        exchange->tooLarge = true;
        return 0;
    }
    exchange->response.body.insert(exchange->response.body.end(), data, data + size * count);
    return size * count;
}

bool StartsWithNoCase(const Text& text, const char* prefix) {
    return FindText(text, prefix, 1, true) == 1;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    const Text line(data, size * count);
    // Each response (a redirect, a "100 Continue") starts a block of its own;
    // WinInet keeps only the last one.
    if (line.compare(0, 5, "HTTP/") == 0) {
        exchange->response.rawHeaders.clear();
        const std::size_t space = line.find(' ');
        exchange->redirecting = exchange->following && space != Text::npos && line.compare(space + 1, 1, "3") == 0;
    }
    // curl follows the Location of any 3xx answer. A relative one stays in
    // the scheme it came from; one from https to http is refused here, before
    // curl sends anything there (a short count ends the transfer).
    if (exchange->redirecting && StartsWithNoCase(line, "Location:")) {
        const Text target = line.substr(std::min(line.find_first_not_of(" \t", 9), line.size()));
        if (exchange->secure && StartsWithNoCase(target, "http://")) {
            exchange->insecureRedirect = true;
            return 0;
        }
        if (StartsWithNoCase(target, "https://")) exchange->secure = true;
        if (StartsWithNoCase(target, "http://")) exchange->secure = false;
    }
    exchange->response.rawHeaders += line;
    return size * count;
}

// Ends an exchange in which nothing moved for the request timeout: a server
// that accepts and never answers, or stops in the middle of a body.
int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    (void)dltotal;
    (void)ultotal;
    auto* exchange = static_cast<Exchange*>(user);
    const Clock::time_point now = Clock::now();
    if (dlnow + ulnow != exchange->lastNow) {
        exchange->lastNow = dlnow + ulnow;
        exchange->lastProgress = now;
        return 0;
    }
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - exchange->lastProgress);
    exchange->idle = idle.count() > exchange->requestTimeoutMs;
    return exchange->idle ? 1 : 0;
}

// The failure a curl result stands for.
void NoteResult(CURL* curl, const Exchange& exchange, CURLcode result, HttpResponse& response) {
    if (result == CURLE_OK) return;
    response.systemError = static_cast<unsigned long>(result);
    if (exchange.insecureRedirect) {
        response.failure = HttpFailure::InsecureRedirect;
    } else if (exchange.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        response.failure = HttpFailure::TooLarge;
    } else if (exchange.idle || result == CURLE_OPERATION_TIMEDOUT) {
        response.failure = HttpFailure::TimedOut;
    } else if (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST) {
        response.failure = HttpFailure::CannotConnect;
    } else if (result == CURLE_TOO_MANY_REDIRECTS) {
        response.failure = HttpFailure::TooManyRedirects;
    } else if (result == CURLE_PEER_FAILED_VERIFICATION) {
        long verify = 0;
        curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
        response.failure = HttpFailure::Certificate;
        // curl checks the name itself, before it reads the chain's result:
        // then the result is still its "not checked" 1 (or the chain passed).
        response.certificate =
            verify == 1 ? TlsFailure::WrongName : TlsFailureOfVerifyResult(verify);
        if (response.certificate == TlsFailure::Handshake) response.certificate = TlsFailure::WrongName;
    } else if (result == CURLE_SSL_CONNECT_ERROR) {
        response.failure = HttpFailure::Certificate;
        response.certificate = TlsFailure::Handshake;
    } else if (result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_PARTIAL_FILE ||
               result == CURLE_GOT_NOTHING) {
        response.failure = HttpFailure::Cut;
    } else {
        response.failure = HttpFailure::Other;
    }
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

HttpResponse SendHttpRequest(const HttpRequest& request) {
    static CurlGlobal global;  // curl_global_init: once per process, before any handle
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    Exchange exchange;
    if (!curl) return exchange.response;
    CURL* c = curl.get();

    const Text url = Text(request.secure ? "https://" : "http://") + request.host + ":" + std::to_string(request.port) +
                     request.path;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // The path goes out exactly as given, as WinInet sends it.
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    // libcurl's trusted roots are fixed when it is built; an SSL_CERT_FILE in
    // the environment (OpenSSL's own variable) names others, as it does for
    // the rest of the program's TLS. The peer and its name are always checked.
    if (const char* roots = std::getenv("SSL_CERT_FILE"))
        if (*roots) curl_easy_setopt(c, CURLOPT_CAINFO, roots);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, request.agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    exchange.following = !request.noRedirect;
    exchange.secure = request.secure;
    if (!request.noRedirect) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    }
    // WinInet's "http=" proxy list serves plain HTTP only; TLS goes direct.
    if (!request.proxy.empty() && !request.secure) {
        curl_easy_setopt(c, CURLOPT_PROXY, ("http://" + request.proxy).c_str());
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    }
    if (!request.user.empty() || !request.password.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, request.password.c_str());
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const Text& line) {
        curl_slist* list = curl_slist_append(headers.get(), line.c_str());
        if (list) {
            (void)headers.release();
            headers.reset(list);
        }
    };
    std::size_t begin = 0;
    while (begin <= request.headers.size() && !request.headers.empty()) {
        std::size_t end = request.headers.find("\r\n", begin);
        if (end == Text::npos) end = request.headers.size();
        if (end > begin) addHeader(request.headers.substr(begin, end - begin));
        begin = end + 2;
    }
    // curl's own extras that WinInet would not send.
    addHeader("Expect:");
    if (FindText(request.headers, "Accept:", 1, true) == -1) addHeader("Accept:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    if (request.sendBody) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS,
                         request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    } else if (request.verb != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
    }

    exchange.requestTimeoutMs = std::max(1, request.requestTimeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, request.connectTimeoutMs)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1, request.deadlineMs)));
    exchange.maxBodyBytes = request.maxBodyBytes;
    // An announced length over the cap ends the exchange before its body.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange);

    exchange.response.opened = true;
    const CURLcode result = curl_easy_perform(c);
    NoteResult(c, exchange, result, exchange.response);
    const char* effective = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        exchange.response.finalUrl = effective;
    // A missed deadline (or connect timeout), a body over the cap, a redirect
    // loop and a refused redirect end as a failure; WinInet's exchange shows
    // nothing then either. A part of a body is no document.
    if (result == CURLE_TOO_MANY_REDIRECTS || result == CURLE_OPERATION_TIMEDOUT || result == CURLE_FILESIZE_EXCEEDED ||
        exchange.tooLarge || exchange.insecureRedirect) {
        exchange.response.body.clear();
        exchange.response.rawHeaders.clear();
    }
    return exchange.response;
}

}  // namespace platform
