// [SECTION] sockets: BSD sockets or Winsock behind a few helpers
// [SECTION] requests and files
// [SECTION] the server: connections, answers and their faults
#include "support/FaultServer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include <fstream>
#include <iterator>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#ifdef SKINHELPER_TEST_TLS
#include <openssl/err.h>
#include <openssl/ssl.h>
#endif

namespace testsupport {

// ---------------------------------------------------------------------------
// [SECTION] sockets
// The server keeps its own few socket calls rather than the program's socket
// class: a reset (an abortive close) and a half close are faults it plays,
// and the build machine's copy is compiled without the program's libraries.

namespace {

#ifdef _WIN32
using Native = SOCKET;
const Native kNone = INVALID_SOCKET;
constexpr int kShutWrite = SD_SEND;
constexpr int kShutBoth = SD_BOTH;
constexpr int kSendFlags = 0;

// The local static runs WSAStartup on the first call and keeps its result, even when several
// threads arrive together; after a failed start each later ListenLoopback returns -1 as well.
bool StartSockets() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
void CloseNative(Native s) {
    ::closesocket(s);
}
bool WouldBlock() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}
bool Interrupted() {
    return false;
}
void Prepare(Native s) {
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}
// 1: ready, 0: timed out, -1: failed. select, not WSAPoll: Wine's is younger.
int Wait(Native s, bool write, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // The milliseconds are split because timeval holds seconds and microseconds: 1500 ms becomes 1
    // s and 500000 us. Winsock ignores select's first argument, so 0 does there.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int n = ::select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &timeout);
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}
#else
using Native = int;
const Native kNone = -1;
constexpr int kShutWrite = SHUT_WR;
constexpr int kShutBoth = SHUT_RDWR;
// Without this flag, a send to a client that has closed would raise SIGPIPE, which by default ends
// the process. With it, send fails with an error and SendAll returns false.
constexpr int kSendFlags = MSG_NOSIGNAL;

bool StartSockets() {
    return true;
}
void CloseNative(Native s) {
    ::close(s);
}
bool WouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
bool Interrupted() {
    return errno == EINTR;
}
// Close-on-exec keeps a child process from inheriting the socket and holding a connection open
// after the server closed it. The present flags are read first, so that setting O_NONBLOCK doesn't
// drop the others.
void Prepare(Native s) {
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL, 0) | O_NONBLOCK);
}
int Wait(Native s, bool write, int timeoutMs) {
    pollfd entry{s, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    const int n = ::poll(&entry, 1, timeoutMs);
    // A signal counts as a timeout rather than a failure: the callers loop anyway, and on the next
    // round they look at their stop flag and wait again.
    if (n < 0) return Interrupted() ? 0 : -1;
    return n > 0 ? 1 : 0;
}
#endif

// The class passes its listeners around as intptr_t, with a negative value for none; the cast
// brings them back to the platform's own type for socket calls.
Native AsNative(std::intptr_t handle) {
    return static_cast<Native>(handle);
}

// A listening socket on 127.0.0.1 with a port the system chose.
std::intptr_t ListenLoopback(int& port) {
    if (!StartSockets()) return -1;
    const Native s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == kNone) return -1;
    // The listener must not block either: a client can leave between a successful Wait and the
    // accept, and a blocking accept would then hold the thread past a stop.
    Prepare(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes bind pick a free port. getsockname, after bind in the chain below, overwrites
    // address with the real one, and port is written on success alone.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 64) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        CloseNative(s);
        return -1;
    }
    port = ntohs(address.sin_port);
    return static_cast<std::intptr_t>(s);
}

}  // namespace

// One accepted connection, non-blocking: every wait is short, so a stop is
// seen at once whatever the client does.
struct FaultServer::Connection {
    Native socket = kNone;
#ifdef SKINHELPER_TEST_TLS
    SSL* tls = nullptr;  // null: plain HTTP

    // Frees the TLS state but leaves the socket open: AcceptLoop closes that itself, under the
    // mutex. SSL_free accepts null, so a plain connection needs no test.
    ~Connection() {
        SSL_free(tls);
    }

    // After an SSL call returned `result`: 1 to call again once the socket
    // is ready (waited for here, 50 ms at most), 0 at the peer's clean
    // close, -1 on failure or stop.
    int TlsRetry(int result, const std::atomic<bool>& stopping) {
        // SSL_get_error depends on the calling thread's error queue as well as on the result, so
        // it has to follow the SSL call directly. For the same reason the failure branch empties
        // the queue, or a leftover entry could spoil the verdict on a later call in this thread.
        const int error = SSL_get_error(tls, result);
        if (error == SSL_ERROR_ZERO_RETURN) return 0;
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            return -1;
        }
        // The direction to wait for comes from the error and not from the caller, since TLS may
        // need to write in the middle of a read, or to read in the middle of a write.
        if (stopping || Wait(socket, error == SSL_ERROR_WANT_WRITE, 50) < 0) return -1;
        return 1;
    }
    // The server's side of the handshake, within ten seconds.
    bool Handshake(const std::atomic<bool>& stopping) {
        // 200 tries of at most 50 ms each make up the ten seconds. A wait that ends early still
        // uses up a try, so a handshake in many small steps gets less time.
        for (int tries = 0; tries < 200; ++tries) {
            const int result = SSL_accept(tls);
            if (result == 1) return true;
            if (TlsRetry(result, stopping) <= 0) return false;
        }
        return false;
    }
#endif

    // Bytes received, 0 at the peer's close, -1 on failure or stop.
    long Receive(char* buffer, std::size_t size, const std::atomic<bool>& stopping, int idleMs = -1) {
        // The waited time is counted in steps of 50 ms, however long each wait really took, so
        // idleMs = 1000 gives up after 20 waits without data. A negative idleMs sets no limit. The
        // count starts anew with each call, so it measures silence and not the length of the whole
        // transfer.
        for (int waited = 0;;) {
#ifdef SKINHELPER_TEST_TLS
            if (tls) {
                const int n = SSL_read(tls, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
                if (n > 0) return n;
                const int retry = TlsRetry(n, stopping);
                if (retry <= 0) return retry;
                waited += 50;
                if (idleMs >= 0 && waited >= idleMs) return -1;
                continue;
            }
#endif
            const int n = static_cast<int>(::recv(socket, buffer, static_cast<int>(size), 0));
            if (n >= 0) return n;
            if (!WouldBlock() && !Interrupted()) return -1;
            if (stopping || Wait(socket, false, 50) < 0) return -1;
            waited += 50;
            if (idleMs >= 0 && waited >= idleMs) return -1;
        }
    }
    bool SendAll(const char* data, std::size_t size, const std::atomic<bool>& stopping) {
        while (size > 0) {
            // The cap of 1 MiB keeps the length within the int that SSL_write and Winsock's send
            // take, whatever size the caller passes.
            const int piece = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
#ifdef SKINHELPER_TEST_TLS
            if (tls) {
                // When the write must be retried, data and size stay as they are, so the next
                // round repeats the same write, as OpenSSL requires after a want-read or
                // want-write result.
                const int n = SSL_write(tls, data, piece);
                if (n > 0) {
                    data += n;
                    size -= static_cast<std::size_t>(n);
                } else if (TlsRetry(n, stopping) <= 0) {
                    return false;
                }
                continue;
            }
#endif
            const int n = static_cast<int>(::send(socket, data, piece, kSendFlags));
            if (n > 0) {
                data += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && !WouldBlock() && !Interrupted()) return false;
            if (stopping || Wait(socket, true, 50) < 0) return false;
        }
        return true;
    }
    // The end of an answer: TLS says so (close_notify) before the socket's
    // half close, so a client sees a clean end and not a cut.
    void EndSending() {
#ifdef SKINHELPER_TEST_TLS
        // One call sends close_notify and doesn't wait for the client's own; Serve goes on reading
        // afterwards until the client closes or falls silent.
        if (tls) SSL_shutdown(tls);
#endif
        ::shutdown(socket, kShutWrite);
    }
    // An abortive close: the client sees a reset, never a clean end.
    void Reset() {
        // Linger switched on with a time of zero makes the later close abortive. That close comes
        // in AcceptLoop's connection thread, once Serve has returned; shutting both directions
        // here keeps Serve's drain from waiting out its second of silence.
        linger reset{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
        ::shutdown(socket, kShutBoth);
    }
};

// ---------------------------------------------------------------------------
// [SECTION] requests and files

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 64 * 1024 * 1024;
constexpr std::size_t kPiece = 256 * 1024;  // the largest write of a body at a time

// The steady clock doesn't jump when the system time is set, so the differences TakeTotalRate
// forms between two readings can't be negative.
std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Changes ASCII letters alone and ignores the locale, which is enough for comparing header names.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Returns the first match when a header is repeated, and null when it is absent. The pointer leads
// into the list, so it holds only while the list is unchanged.
const std::string* FindHeader(const HeaderList& headers, const std::string& name) {
    for (const auto& header : headers)
        if (Lower(header.first) == Lower(name)) return &header.second;
    return nullptr;
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 416:
            return "Range Not Satisfiable";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// The path of a request target, also when a proxy request names the whole address.
std::string PathOf(std::string target) {
    if (target.compare(0, 7, "http://") == 0) target = target.substr(std::min(target.find('/', 7), target.size()));
    return target.substr(0, target.find('?'));
}

// Reads one request: its head up to CR LF CR LF and a body of Content-Length
// bytes. False when the client went away or sent no valid request.
bool ReadRequest(FaultServer::Connection& connection, RecordedRequest& request, const std::atomic<bool>& stopping) {
    std::string data;
    char buffer[8192];
    std::size_t headEnd = std::string::npos;
    // The search covers all the data gathered so far, so an end mark split over two receives is
    // still found. The size is tested before each receive, so a head may run past kMaxHead by up
    // to one buffer of 8 KiB.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxHead) return false;
        const long n = connection.Receive(buffer, sizeof buffer, stopping);
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    request.head = data.substr(0, headEnd + 4);
    std::istringstream lines(request.head);
    std::string line;
    std::getline(lines, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream requestLine(line);
    requestLine >> request.method >> request.target >> request.version;
    if (request.method.empty() || request.target.empty()) return false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        // A line without a colon is skipped and doesn't make the request invalid.
        if (colon == std::string::npos) continue;
        std::size_t value = colon + 1;
        while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
        request.headers.emplace_back(line.substr(0, colon), line.substr(value));
    }
    std::size_t length = 0;
    // A missing or unreadable length counts as 0, so a chunked request, which has no
    // Content-Length, is recorded with an empty body.
    if (const std::string* declared = FindHeader(request.headers, "Content-Length"))
        length = static_cast<std::size_t>(std::strtoull(declared->c_str(), nullptr, 10));
    if (length > kMaxBody) return false;
    // The last receive of the head may already have brought the start of the body, so those bytes
    // are kept and the loop fetches just the rest.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
        const long n = connection.Receive(buffer, sizeof buffer, stopping);
        if (n <= 0) return false;
        request.body.append(buffer, static_cast<std::size_t>(n));
    }
    // Cuts off what came after the declared length: with Content-Length 5 and 7 bytes received,
    // the body keeps 5.
    request.body.resize(std::min(request.body.size(), length));
    return true;
}

// A file route's bytes while one answer is sent. Natively the file is mapped
// read-only: a copy per connection of a 256 MiB body would cost more than
// the transfer.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
#ifdef _WIN32
    bool Open(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The iterators read the buffer without touching the stream's state, so a file that could
        // not be opened is still marked as failed here, while an empty one counts as read.
        return static_cast<bool>(in) || in.eof();
    }
    const char* Data() const {
        return bytes_.data();
    }
    std::size_t Size() const {
        return bytes_.size();
    }

private:
    std::string bytes_;
#else
    ~FileBytes() {
        if (mapped_) ::munmap(const_cast<char*>(data_), size_);
    }
    bool Open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat status {};
        bool ok = ::fstat(fd, &status) == 0;
        size_ = ok ? static_cast<std::size_t>(status.st_size) : 0;
        // mmap refuses a length of zero, so an empty file skips it and succeeds with the default
        // empty data_. A mapping outlives its descriptor, which is why the file can be closed
        // below while the bytes stay in use until the destructor.
        if (ok && size_ > 0) {
            void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            ok = mapped_ = view != MAP_FAILED;
            if (ok) data_ = static_cast<const char*>(view);
        }
        ::close(fd);
        return ok;
    }
    const char* Data() const {
        return data_;
    }
    std::size_t Size() const {
        return size_;
    }

private:
    const char* data_ = "";
    std::size_t size_ = 0;
    bool mapped_ = false;
#endif
};

// The part of a body a "Range: bytes=a-b" asks for (b may be left out), or
// false when it cannot be served.
bool ParseRange(const std::string& range, std::size_t size, std::size_t& first, std::size_t& last) {
    // With a size of 100, bytes=10-19 gives 10 to 19, while bytes=90- and bytes=90-500 both give
    // 90 to 99. bytes=100- is refused because it starts past the end, and so is any range of an
    // empty body. Both ends are inclusive, and first and last stay untouched on false.
    if (range.compare(0, 6, "bytes=") != 0) return false;
    std::istringstream stream(range.substr(6));
    unsigned long long from = 0, to = 0;
    char dash = 0;
    stream >> from >> dash;
    if (!(stream >> to) || to >= size) to = size == 0 ? 0 : size - 1;
    if (dash != '-' || from >= size || from > to) return false;
    first = static_cast<std::size_t>(from);
    last = static_cast<std::size_t>(to);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] the server

FaultServer::FaultServer() = default;

// Blocks until the detached threads have left, since they reach the members through this and must
// not outlive the object.
FaultServer::~FaultServer() {
    Stop();
}

bool FaultServer::Start() {
    listener_ = ListenLoopback(port_);
    silent_ = ListenLoopback(silentPort_);
    // If either port fails, Stop closes the one that did open. It also leaves stopping_ set, so
    // this object is finished after a failed start.
    if (listener_ < 0 || silent_ < 0) {
        Stop();
        return false;
    }
    StartAcceptor(listener_, nullptr);
    {
        // The count goes up before the thread exists. If the thread raised it itself, Stop could
        // find zero in between and let the object go while the thread was about to use it.
        std::lock_guard<std::mutex> lock(mutex_);
        ++active_;
    }
    std::thread([this] {
        SilentLoop(silent_);
        // The count falls and the notice goes out with the mutex still held, so Stop can't see
        // zero and return before this thread has finished with changed_. Nothing of the object may
        // be used after the lock is released.
        std::lock_guard<std::mutex> lock(mutex_);
        --active_;
        changed_.notify_all();
    }).detach();
    return true;
}

// The silent port takes every connection and its request, and never
// answers. Each is accepted and held until its client lets go: left in the
// listen queue, they would fill it after a few dozen clients, and the next
// client's connect would wait unanswered for minutes.
void FaultServer::SilentLoop(std::intptr_t listenerHandle) {
    const Native listener = AsNative(listenerHandle);
    std::vector<Native> held;
    char buffer[4096];
    while (!stopping_) {
        // This wait of at most 20 ms paces the whole loop; the held sockets below are polled
        // without waiting, so one quiet client doesn't delay the others.
        const int ready = Wait(listener, false, 20);
        if (ready < 0) break;
        if (ready > 0) {
            const Native socket = ::accept(listener, nullptr, nullptr);
            if (socket != kNone) {
                Prepare(socket);
                held.push_back(socket);
            }
        }
        for (auto it = held.begin(); it != held.end();) {
            // What the client sent is read and dropped; an end or an error lets it go.
            const int n = Wait(*it, false, 0) > 0 ? static_cast<int>(::recv(*it, buffer, sizeof buffer, 0)) : 1;
            // n is 1 when nothing has arrived, which keeps an idle client. 0 is the client's
            // close, and a negative value drops it unless the read merely has to be tried again.
            if (n == 0 || (n < 0 && !WouldBlock() && !Interrupted())) {
                CloseNative(*it);
                it = held.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Native socket : held) CloseNative(socket);
}

// tls is the port's SSL_CTX, or null for plain HTTP. The thread borrows it; Stop frees it after
// the thread has gone.
void FaultServer::StartAcceptor(std::intptr_t listener, void* tls) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++active_;
    }
    std::thread([this, listener, tls] {
        AcceptLoop(listener, tls);
        std::lock_guard<std::mutex> lock(mutex_);
        --active_;
        changed_.notify_all();
    }).detach();
}

#ifdef SKINHELPER_TEST_TLS
bool FaultServer::StartTls(const std::string& folder) {
    // A name's position is the index into tlsPorts_, tlsListeners_ and tlsContexts_, so the order
    // here decides which port shows which certificate.
    static const char* const names[kCertificateKinds] = {"good",       "wrongname",  "expired",
                                                                  "selfsigned", "unknownca", "wrongusage"};
    // Refused before a successful Start, after Stop, and when the TLS ports are already running.
    if (listener_ < 0 || !tlsContexts_.empty()) return false;
    // OpenSSL writes to its sockets with write(): a client gone must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<SSL_CTX*> contexts;
    for (const char* name : names) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        const std::string base = folder + "/" + name;
        // The leaf alone: the unknown authority's chain is never sent, and
        // the good one's authority is what the client trusts.
        if (!context || SSL_CTX_use_certificate_file(context, (base + ".pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, (base + ".key").c_str(), SSL_FILETYPE_PEM) != 1) {
            SSL_CTX_free(context);
            for (SSL_CTX* made : contexts) SSL_CTX_free(made);
            ERR_clear_error();
            return false;
        }
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        // Partial writes let SSL_write return once some of the piece is out, which SendAll handles
        // by advancing. The moving-buffer mode allows a retry from another address holding the
        // same bytes.
        SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        contexts.push_back(context);
    }
    for (int i = 0; i < kCertificateKinds; ++i) {
        const std::intptr_t listener = ListenLoopback(tlsPorts_[i]);
        if (listener < 0) {
            for (SSL_CTX* made : contexts) SSL_CTX_free(made);
            for (std::intptr_t opened : tlsListeners_) CloseNative(AsNative(opened));
            tlsListeners_.clear();
            return false;
        }
        tlsListeners_.push_back(listener);
    }
    // The acceptors start after the last port has opened, so the failure path above can free
    // contexts and close listeners that no thread is using yet.
    for (int i = 0; i < kCertificateKinds; ++i) {
        tlsContexts_.push_back(contexts[static_cast<std::size_t>(i)]);
        StartAcceptor(tlsListeners_[static_cast<std::size_t>(i)], contexts[static_cast<std::size_t>(i)]);
    }
    return true;
}
#else
bool FaultServer::StartTls(const std::string&) {
    return false;
}
#endif

void FaultServer::Stop() {
    // The first call does the work; a later one returns at once, without waiting for the first to
    // finish. The flag is set before the mutex is taken, so a thread waiting on changed_ either
    // sees it in its test or is already asleep and gets the notice below.
    if (stopping_.exchange(true)) return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The shutdown wakes threads waiting on their sockets. The pointers are valid because a
        // connection leaves open_ under this mutex before it is deleted; the wait below releases
        // the mutex so that they can leave.
        for (Connection* connection : open_) ::shutdown(connection->socket, kShutBoth);
        changed_.notify_all();
        changed_.wait(lock, [this] { return active_ == 0; });
    }
    // The listeners are closed after active_ has reached zero, since a closed handle's number may
    // be given to a new socket while an acceptor still polls it. The TLS contexts wait for the
    // same moment.
    if (listener_ >= 0) CloseNative(AsNative(listener_));
    if (silent_ >= 0) CloseNative(AsNative(silent_));
    listener_ = silent_ = -1;
    for (std::intptr_t listener : tlsListeners_) CloseNative(AsNative(listener));
    tlsListeners_.clear();
#ifdef SKINHELPER_TEST_TLS
    for (void* context : tlsContexts_) SSL_CTX_free(static_cast<SSL_CTX*>(context));
#endif
    tlsContexts_.clear();
}

void FaultServer::AcceptLoop(std::intptr_t listenerHandle, void* tls) {
    const Native listener = AsNative(listenerHandle);
    while (!stopping_) {
        const int ready = Wait(listener, false, 50);
        if (ready < 0) break;
        if (ready == 0) continue;
        const Native socket = ::accept(listener, nullptr, nullptr);
        if (socket == kNone) continue;
        Prepare(socket);
        // Switches off the gathering of small writes, so that a short slice of a slowed body
        // leaves at once instead of waiting for an acknowledgement.
        const int one = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        auto* connection = new Connection;
        connection->socket = socket;
#ifdef SKINHELPER_TEST_TLS
        if (tls) {
            connection->tls = SSL_new(static_cast<SSL_CTX*>(tls));
            SSL_set_fd(connection->tls, socket);
        }
#else
        (void)tls;
#endif
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Tested again under the mutex that Stop takes: either the connection gets into open_
            // in time for Stop to shut it down, or the flag is seen here and the connection is
            // dropped. Without this a client could be served after Stop had counted the threads.
            if (stopping_) {
                CloseNative(socket);
                delete connection;
                break;
            }
            ++active_;
            open_.push_back(connection);
        }
        std::thread([this, connection] {
            Serve(*connection);
            std::lock_guard<std::mutex> lock(mutex_);
            // Removal, close and delete happen under one lock, so Stop never finds a pointer in
            // open_ whose socket is closed or whose memory is gone.
            open_.erase(std::find(open_.begin(), open_.end(), connection));
            CloseNative(connection->socket);
            delete connection;
            --active_;
            changed_.notify_all();
        }).detach();
    }
}

void FaultServer::Serve(Connection& connection) {
#ifdef SKINHELPER_TEST_TLS
    // A client that refuses the certificate ends here.
    if (connection.tls && !connection.Handshake(stopping_)) return;
#endif
    RecordedRequest request;
    if (!ReadRequest(connection, request, stopping_)) return;
    // Control requests go neither into the recorded list nor into the counts, so they don't
    // disturb what a test observes or release bodies held by bodiesAfterRequests.
    if (request.target.compare(0, 10, "/_control/") == 0) {
        Control(connection, request);
    } else {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the answer, so a request to a hanging route can be seen while its
            // client still waits. The notice also wakes answers in Answer that wait for a number
            // of requests.
            requests_.push_back(request);
            ++requestsFor_[PathOf(request.target)];
            changed_.notify_all();
        }
        Answer(connection, request);
    }
    // Let the client read everything before the connection goes.
    connection.EndSending();
    char drain[1024];
    // Closing a socket with unread input can make TCP send a reset, which may destroy bytes the
    // client has not read yet. The drain ends at the client's close or after about a second of
    // silence, and each piece received starts that second again.
    while (connection.Receive(drain, sizeof drain, stopping_, 1000) > 0) {
    }
}

std::shared_ptr<Route> FaultServer::Find(const std::string& path, const RecordedRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Searched from the newest, so a later route for the same path hides an earlier one. An empty
    // method fits any request, and so does an empty requestContains, which is found in any body.
    // The shared pointer keeps the route alive for an answer under way even if Reset clears the
    // list.
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        const Route& route = **it;
        if (route.path == path && (route.method.empty() || route.method == request.method) &&
            request.body.find(route.requestContains) != std::string::npos)
            return *it;
    }
    return nullptr;
}

void FaultServer::WaitForStop() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return stopping_.load(); });
}

void FaultServer::Answer(Connection& connection, const RecordedRequest& request) {
    const std::string path = PathOf(request.target);
    // Shared, not copied: a benchmark serves a 64 MiB body to many connections.
    std::shared_ptr<Route> shared = Find(path, request);
    if (!shared) {
        shared = std::make_shared<Route>();
        shared->status = 404;
        shared->body = "no route for " + path;
    }
    const Route& route = *shared;
    if (route.hang) return WaitForStop();

    int status = route.status;
    const char* source = route.body.data();
    std::size_t sourceSize = route.body.size();
    FileBytes file;
    std::string unreadable;
    // A file wins over generated bytes, and those win over the route's body. The null source tells
    // SendBody to make the bytes itself.
    const bool generated = route.file.empty() && route.generated > 0;
    if (generated) {
        source = nullptr;
        sourceSize = static_cast<std::size_t>(route.generated);
    } else if (!route.file.empty()) {
        if (file.Open(route.file)) {
            source = file.Data();
            sourceSize = file.Size();
        } else {
            status = 404;
            // The text lives outside this block because source points into it until the body has
            // been sent.
            unreadable = "cannot read " + route.file;
            source = unreadable.data();
            sourceSize = unreadable.size();
        }
    }

    std::size_t offset = 0, length = sourceSize;  // the part of the source sent as the body
    std::string contentRange;
    // Range applies to the body of any answer but a redirect, whose body nobody reads.
    const bool redirect = !route.location.empty() || (status >= 300 && status < 400);
    const std::string* range = route.ranges && !redirect ? FindHeader(request.headers, "Range") : nullptr;
    if (range) {
        std::size_t first = 0, last = 0;
        if (!ParseRange(*range, sourceSize, first, last)) {
            status = 416;
            length = 0;
            contentRange = "bytes */" + std::to_string(sourceSize);
        } else {
            // A server answering with a part it chose itself, one byte later.
            if (route.wrongRange && first < last) ++first;
            // For bytes=10-19 of 100 bytes, offset is 10, length 10 and the header says bytes
            // 10-19/100. With wrongRange these become 11, 9 and bytes 11-19/100: the answer agrees
            // with itself but not with the request.
            status = 206;
            offset = first;
            length = last - first + 1;
            contentRange =
                "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(sourceSize);
        }
    }

    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    for (const auto& header : route.headers) head += header.first + ": " + header.second + "\r\n";
    if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
    if (!route.contentType.empty()) head += "Content-Type: " + route.contentType + "\r\n";
    if (route.ranges) head += "Accept-Ranges: bytes\r\n";
    if (!contentRange.empty()) head += "Content-Range: " + contentRange + "\r\n";
    // A false length is announced for a full 200 answer alone. With a body of 100 bytes and
    // announcedLength 150, the client sees the connection end 50 bytes early.
    const bool whole = status == 200 && contentRange.empty();
    const std::int64_t announced =
        whole && route.announcedLength >= 0 ? route.announcedLength : static_cast<std::int64_t>(length);
    // Without a length, the close of the connection is the client's one sign that the body has
    // ended.
    if (!route.noLength) head += "Content-Length: " + std::to_string(announced) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!connection.SendAll(head.data(), head.size(), stopping_) || request.method == "HEAD") return;

    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The head is already out; just the body waits. This request has been counted by Serve, so
        // with bodiesAfterRequests at 3 the first two answers are held until a third request for
        // the path arrives, and values up to 1 hold nothing.
        changed_.wait(lock, [&] { return stopping_ || requestsFor_[path] >= route.bodiesAfterRequests; });
    }

    // Where this answer's body ends, and how.
    std::size_t end = offset + length;
    bool reset = false, stall = false;
    // dropAfter counts from the start of the part being sent, while dropAt and stallAt are
    // positions in the whole source. For the range 100-199, dropAfter 30 ends the body at 130 with
    // a reset. A value of 0 resets right after the head.
    if (route.dropAfter >= 0 && static_cast<std::size_t>(route.dropAfter) < length) {
        end = offset + static_cast<std::size_t>(route.dropAfter);
        reset = true;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Each position works once: it is erased when used, so a client resuming the download gets
        // past it. A position counts if it lies inside the part still to be sent. With a range
        // starting at 100 and the end at 130, a dropAt of 120 moves the end to 120 and turns the
        // reset into a clean early end; a stallAt of 110 then ends it earlier still and stalls.
        // The lock is needed as connections share the route's lists.
        for (std::vector<std::int64_t>* list : {&shared->dropAt, &shared->stallAt}) {
            for (auto it = list->begin(); it != list->end(); ++it) {
                const std::size_t at = static_cast<std::size_t>(*it);
                if (*it >= 0 && at > offset && at < end) {
                    end = at;
                    reset = false;
                    stall = list == &shared->stallAt;
                    list->erase(it);
                    break;
                }
            }
        }
    }

    if (!SendBody(connection, generated ? nullptr : source + offset, end - offset, route.bytesPerSecond)) return;
    if (reset) connection.Reset();
    if (stall) WaitForStop();
}

// A token bucket shared by the connections. At 1000000 bytes a second a slice is cut to 50000
// bytes, the bucket holds at most 100000, and 5 ms add 5000. The cap keeps an idle time from being
// saved up for a long burst. The rate is read again on each round because the wait releases the
// mutex and SetTotalRate may change it. The caller must send the slice as shortened here.
bool FaultServer::TakeTotalRate(std::size_t& slice) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const std::int64_t total = totalRate_;
        if (total <= 0) return true;
        slice = std::min<std::size_t>(slice, static_cast<std::size_t>(std::max<std::int64_t>(1, total / 20)));
        const std::int64_t now = NowUs();
        rateTokens_ = std::min<double>(static_cast<double>(total) / 10,
                                       rateTokens_ + static_cast<double>(now - rateStampUs_) * total / 1e6);
        rateStampUs_ = now;
        if (rateTokens_ >= static_cast<double>(slice)) {
            rateTokens_ -= static_cast<double>(slice);
            return true;
        }
        if (changed_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stopping_.load(); })) return false;
    }
}

// Sends `size` body bytes (made on the way when `data` is null) in slices of
// a twentieth of a second's worth under a rate limit, each slice counted.
bool FaultServer::SendBody(Connection& connection, const char* data, std::size_t size, std::int64_t perConnection) {
    // One block of filler serves each slice of a generated body, so a huge body costs at most
    // kPiece of memory.
    const std::string filler(data ? 0 : std::min(size, kPiece), 'x');
    while (size > 0 && !stopping_) {
        std::size_t slice = std::min(size, kPiece);
        if (perConnection > 0)
            slice =
                std::min<std::size_t>(slice, static_cast<std::size_t>(std::max<std::int64_t>(1, perConnection / 20)));
        if (!TakeTotalRate(slice)) return false;
        if (!connection.SendAll(data ? data : filler.data(), slice, stopping_)) return false;
        // Counts what the socket has accepted, which may be ahead of what the client has read.
        bodyBytesSent_ += static_cast<std::int64_t>(slice);
        if (data) data += slice;
        size -= slice;
        if (perConnection > 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            // At 100000 bytes a second a slice is 5000 bytes and the pause 50000 us. The time
            // spent sending isn't taken off, so the real rate stays somewhat below the limit.
            // Waiting on changed_ instead of sleeping lets a stop cut the pause short.
            const auto pause = std::chrono::microseconds(static_cast<std::int64_t>(slice) * 1000000 / perConnection);
            if (changed_.wait_for(lock, pause, [this] { return stopping_.load(); })) return false;
        }
    }
    // An empty body counts as sent, so Answer still goes on to its reset; a body broken off by a
    // stop does not.
    return size == 0;
}

void FaultServer::SetRoute(const Route& route) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The route is copied, so later changes to the caller's object have no effect, and positions
    // used up by Answer vanish from the server's copy alone.
    routes_.push_back(std::make_shared<Route>(route));
}

void FaultServer::Set(const std::string& path, const Route& route) {
    Route copy = route;
    copy.path = path;
    SetRoute(copy);
}

void FaultServer::SetTotalRate(std::int64_t bytesPerSecond) {
    std::lock_guard<std::mutex> lock(mutex_);
    totalRate_ = bytesPerSecond;
}

void FaultServer::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Answers under way keep their route through their own shared pointer. bodyBytesSent_ is not
    // cleared here and goes on counting.
    routes_.clear();
    requests_.clear();
    requestsFor_.clear();
    totalRate_ = 0;
}

std::vector<RecordedRequest> FaultServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returned as a copy, since connection threads may add to the list as soon as the lock is
    // released.
    return requests_;
}

std::vector<std::string> FaultServer::Heads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> heads;
    for (const RecordedRequest& request : requests_) heads.push_back(request.head);
    return heads;
}

// On false, part of the bytes may already have gone out.
bool FaultServer::SendAll(Connection& connection, const std::string& bytes) {
    return connection.SendAll(bytes.data(), bytes.size(), stopping_);
}

}  // namespace testsupport
