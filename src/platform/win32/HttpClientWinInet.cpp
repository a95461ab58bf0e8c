// WinInet backend of the HTTP client. WinInet ignores its connect timeout and
// may wait for ever on a server that never answers: the request handle gets
// send and receive timeouts, and a watchdog thread of ours closes it when
// nothing has moved for the timeout or the whole request's deadline has come
// (how a blocked synchronous call is cancelled on Windows). Redirects are
// followed by us, up to a limit.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "base/Url.h"
#include "platform/CodePage.h"
#include "platform/HttpClient.h"
#include "platform/UniqueHandle.h"

namespace platform {

namespace {

using InternetHandle = UniqueHandle<HINTERNET, InternetCloseHandle>;

using Clock = std::chrono::steady_clock;

// Owns the request handle while the exchange runs: either the exchange
// closes it at the end, or the watchdog closes it first to cancel, when
// nothing moved for the idle time or at `end`, the whole request's deadline,
// whichever comes first.
class Watchdog {
public:
    Watchdog(InternetHandle request, int firstMs, int idleMs, Clock::time_point end)
        : request_(std::move(request)),
          idle_(idleMs),
          end_(end),
          deadline_(std::min(Clock::now() + std::chrono::milliseconds(firstMs), end)),
          thread_([this] { Run(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }  // the request handle closes, unless the watchdog closed it
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Progress() {
        std::lock_guard<std::mutex> lock(mutex_);
        deadline_ = std::min(Clock::now() + idle_, end_);
    }
    bool Cancelled() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !request_;
    }
    // Cancelled because the whole request took too long.
    bool Expired() {
        std::lock_guard<std::mutex> lock(mutex_);
        return expired_;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            if (Clock::now() >= deadline_) {
                InternetHandle request = std::move(request_);
                expired_ = deadline_ >= end_;
                // Closed outside our lock, which the exchange's thread takes.
                lock.unlock();
                request.Reset();
                return;
            }
            changed_.wait_until(lock, deadline_);
        }
    }

    InternetHandle request_;
    const std::chrono::milliseconds idle_;
    const Clock::time_point end_;
    Clock::time_point deadline_;
    bool done_ = false;
    bool expired_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

void SetTimeout(HINTERNET handle, DWORD option, int ms) {
    DWORD value = static_cast<DWORD>(std::max(1, ms));
    InternetSetOptionW(handle, option, &value, sizeof value);
}

Text RawHeaders(HINTERNET request) {
    std::wstring buffer(4096, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        if (HttpQueryInfoW(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &bytes, nullptr)) {
            buffer.resize(bytes / sizeof(wchar_t));
            return WideToCp936(buffer);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    }
    return Text();
}

std::size_t ChunkSize(HINTERNET request, std::size_t fixed) {
    if (fixed != 0) return fixed;
    DWORD length = 0, size = sizeof length;
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr) ||
        length == 0)
        return 10240;
    return length <= 102400 ? length + 1 : 102400;
}

struct Hop {
    Text host;
    int port;
    bool secure;
    Text verb;
    Text path;
    bool sendBody;
};

Text QueryText(HINTERNET request, DWORD query) {
    std::wstring buffer(2048, L'\0');
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (!HttpQueryInfoW(request, query, buffer.data(), &bytes, nullptr)) return Text();
    buffer.resize(bytes / sizeof(wchar_t));
    return WideToCp936(buffer);
}

// The length the response announces; -1 when it names none.
std::int64_t DeclaredLength(HINTERNET request) {
    const Text length = QueryText(request, HTTP_QUERY_CONTENT_LENGTH);
    if (length.empty() || length.size() > 18 || length.find_first_not_of("0123456789") != Text::npos) return -1;
    return std::stoll(length);
}

// What the caller sees of an exchange that failed on our limits: nothing, as
// from a server that never answered.
HttpResponse& Failed(HttpResponse& response, HttpFailure why) {
    response.body.clear();
    response.rawHeaders.clear();
    response.failure = why;
    return response;
}

// The failure a WinInet error stands for. Wine ends a receive that timed
// out as an aborted connection: a cut after the whole idle time is a timeout.
void NoteError(HttpResponse& response, DWORD error, Clock::time_point since = Clock::time_point(), int idleMs = 0) {
    response.systemError = error;
    if (idleMs > 0 && Clock::now() - since >= std::chrono::milliseconds(idleMs) &&
        (error == ERROR_INTERNET_CONNECTION_ABORTED || error == ERROR_INTERNET_CONNECTION_RESET)) {
        response.failure = HttpFailure::TimedOut;
        return;
    }
    switch (error) {
        case ERROR_INTERNET_TIMEOUT:
            response.failure = HttpFailure::TimedOut;
            return;
        case ERROR_INTERNET_CANNOT_CONNECT:
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            response.failure = HttpFailure::CannotConnect;
            return;
        case ERROR_INTERNET_CONNECTION_ABORTED:
        case ERROR_INTERNET_CONNECTION_RESET:
        case ERROR_HTTP_INVALID_SERVER_RESPONSE:
            response.failure = HttpFailure::Cut;
            return;
        case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
            response.failure = HttpFailure::Certificate;
            response.certificate = TlsFailure::Expired;
            return;
        case ERROR_INTERNET_SEC_CERT_CN_INVALID:
            response.failure = HttpFailure::Certificate;
            response.certificate = TlsFailure::WrongName;
            return;
        case ERROR_INTERNET_SEC_CERT_REVOKED:
            response.failure = HttpFailure::Certificate;
            response.certificate = TlsFailure::Revoked;
            return;
        // WinInet's code for a certificate not valid for server
        // authentication (CERT_TRUST_IS_NOT_VALID_FOR_USAGE). It also stands
        // for chain and policy errors WinInet has no code for, which a
        // trusted authority's certificate rarely meets: the likelier reason.
        case ERROR_INTERNET_SEC_INVALID_CERT:
            response.failure = HttpFailure::Certificate;
            response.certificate = TlsFailure::WrongUsage;
            return;
        case ERROR_INTERNET_INVALID_CA:
        case ERROR_INTERNET_SEC_CERT_ERRORS:
        // Wine's code for a chain that stops short of a trusted root; on
        // Windows a revocation status that could not be had.
        case ERROR_INTERNET_SEC_CERT_REV_FAILED:
            response.failure = HttpFailure::Certificate;
            response.certificate = TlsFailure::UntrustedIssuer;
            return;
        case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
            response.failure = HttpFailure::Certificate;
            response.certificate = TlsFailure::Handshake;
            return;
        default:
            response.failure = HttpFailure::Other;
    }
}

enum class Redirect { None, Follow, Insecure };

// The redirects WinInet itself would follow: 301, 302 and 303 go on as a GET
// without a body, 307 repeats the request; 308 is not followed. One from
// https to plain http is refused: what the caller trusts as https would go
// to anyone on the way.
Redirect NextHop(HINTERNET request, Hop& hop) {
    const Text status = QueryText(request, HTTP_QUERY_STATUS_CODE);
    if (status != "301" && status != "302" && status != "303" && status != "307") return Redirect::None;
    const Text location = QueryText(request, HTTP_QUERY_LOCATION);
    if (location.empty()) return Redirect::None;
    if (location[0] == '/') {
        hop.path = location;
    } else {
        const UrlParts target = CrackUrl(location);
        if (!target.valid) return Redirect::None;
        if (hop.secure && !target.secure) return Redirect::Insecure;
        hop.host = target.host;
        hop.port = target.port;
        hop.secure = target.secure;
        hop.path = target.path;
    }
    if (status != "307") {
        hop.verb = "GET";
        hop.sendBody = false;
    }
    return Redirect::Follow;
}

Text AddressOf(const Hop& hop) {
    return (hop.secure ? "https://" : "http://") + hop.host + ":" + std::to_string(hop.port) + hop.path;
}

// A request handle for `hop`, with its timeouts; null, with the error noted,
// when WinInet refuses.
HINTERNET OpenRequest(HINTERNET connection, const Hop& hop, const HttpRequest& request, HttpResponse& response) {
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT;
    flags |= request.needFile ? INTERNET_FLAG_NEED_FILE : INTERNET_FLAG_NO_CACHE_WRITE;
    flags |= hop.secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    const std::wstring verb = Cp936ToWide(hop.verb);
    const std::wstring path = Cp936ToWide(hop.path);
    const HINTERNET handle = HttpOpenRequestW(connection, verb.c_str(), path.c_str(),
                                              request.http10 ? L"HTTP/1.0" : L"HTTP/1.1", nullptr, nullptr, flags, 0);
    if (!handle) {
        NoteError(response, GetLastError());
        return nullptr;
    }
    response.opened = true;
    SetTimeout(handle, INTERNET_OPTION_CONNECT_TIMEOUT, request.connectTimeoutMs);
    SetTimeout(handle, INTERNET_OPTION_SEND_TIMEOUT, request.requestTimeoutMs);
    SetTimeout(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, request.requestTimeoutMs);
    return handle;
}

// The body into `response`, until its end, a cancel or a read error (noted);
// false when the request failed meanwhile (past its deadline, over the cap).
// A synchronous read waits until its buffer is full: only what has arrived is
// read, so that a server dripping its body meets the deadline here too (under
// Wine, closing the handle does not end a blocked read).
bool ReadBody(HINTERNET handle, const HttpRequest& request, Watchdog& watchdog, Clock::time_point end,
              HttpResponse& response) {
    Bytes chunk(ChunkSize(handle, request.chunkSize));
    DWORD available = 0, read = 0;
    for (;;) {
        if (Clock::now() >= end) {
            Failed(response, HttpFailure::TimedOut);
            return false;
        }
        if (watchdog.Cancelled() || !InternetQueryDataAvailable(handle, &available, 0, 0) || available == 0) break;
        const std::size_t room = request.maxBodyBytes + 1 - response.body.size();
        const DWORD wanted = static_cast<DWORD>(std::min({chunk.size(), room, std::size_t{available}}));
        if (!InternetReadFile(handle, chunk.data(), wanted, &read)) {
            NoteError(response, GetLastError());
            break;
        }
        if (read == 0) break;
        response.body.insert(response.body.end(), chunk.begin(), chunk.begin() + read);
        if (response.body.size() > request.maxBodyBytes) {
            Failed(response, HttpFailure::TooLarge);
            return false;
        }
        watchdog.Progress();
    }
    return true;
}

}  // namespace

HttpResponse SendHttpRequest(const HttpRequest& request) {
    HttpResponse response;
    const std::wstring agent = Cp936ToWide(request.agent);
    const std::wstring proxy = Cp936ToWide("http=" + request.proxy);
    InternetHandle root(request.proxy.empty()
                            ? InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)
                            : InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), L"", 0));
    if (!root) {
        NoteError(response, GetLastError());
        return response;
    }
    SetTimeout(root.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, request.connectTimeoutMs);

    // Redirects are followed here, not by WinInet, which follows a loop for
    // ever and cannot be stopped from outside while it does.
    Hop hop{request.host, request.port, request.secure, request.verb, request.path, request.sendBody};
    const std::wstring headers = Cp936ToWide(request.headers);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(1, request.deadlineMs));
    for (int redirects = 0;; ++redirects) {
        response.finalUrl = AddressOf(hop);
        if (Clock::now() >= end) return Failed(response, HttpFailure::TimedOut);
        const std::wstring host = Cp936ToWide(hop.host);
        const std::wstring user = Cp936ToWide(request.user);
        const std::wstring password = Cp936ToWide(request.password);
        InternetHandle connection(InternetConnectW(root.Get(), host.c_str(), static_cast<INTERNET_PORT>(hop.port),
                                                   user.c_str(), password.c_str(), INTERNET_SERVICE_HTTP, 0, 0));
        if (!connection) {
            NoteError(response, GetLastError());
            return response;
        }

        // Owned by the watchdog from here; used by this thread until the watchdog ends.
        const HINTERNET handle = OpenRequest(connection.Get(), hop, request, response);
        if (!handle) return response;

        Watchdog watchdog(InternetHandle(handle), request.connectTimeoutMs + request.requestTimeoutMs,
                          request.requestTimeoutMs, end);
        const Clock::time_point sent = Clock::now();
        if (!HttpSendRequestW(
                handle, headers.empty() ? nullptr : headers.c_str(), static_cast<DWORD>(headers.size()),
                hop.sendBody && !request.body.empty() ? const_cast<std::uint8_t*>(request.body.data()) : nullptr,
                hop.sendBody ? static_cast<DWORD>(request.body.size()) : 0))
            NoteError(response, GetLastError(), sent, request.requestTimeoutMs);
        watchdog.Progress();
        if (watchdog.Expired()) return Failed(response, HttpFailure::TimedOut);
        if (watchdog.Cancelled()) {
            response.failure = HttpFailure::TimedOut;  // nothing moved for the idle time
            return response;
        }
        const Redirect redirect = request.noRedirect ? Redirect::None : NextHop(handle, hop);
        if (redirect == Redirect::Insecure) return Failed(response, HttpFailure::InsecureRedirect);
        if (redirect == Redirect::Follow) {
            if (redirects >= request.maxRedirects) return Failed(response, HttpFailure::TooManyRedirects);
            continue;
        }
        // An announced length over the cap fails before any of the body is
        // read; an unannounced one when the cap is passed, one byte later.
        const std::int64_t declared = DeclaredLength(handle);
        if (declared > static_cast<std::int64_t>(request.maxBodyBytes)) return Failed(response, HttpFailure::TooLarge);
        if (!ReadBody(handle, request, watchdog, end, response)) return response;
        if (watchdog.Expired()) return Failed(response, HttpFailure::TimedOut);
        // A cancelled request has no headers to query: the caller sees a
        // failed query, as with a connection that never answered.
        if (watchdog.Cancelled())
            response.failure = HttpFailure::TimedOut;
        else
            response.rawHeaders = RawHeaders(handle);
        return response;
    }  // each hop's watchdog closes its request handle, unless it already has
}

}  // namespace platform
