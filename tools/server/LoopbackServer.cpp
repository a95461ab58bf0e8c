/*
 * Runs a small HTTP server on the loopback interface, with scripted routes, recorded requests and
 * deliberate misbehaviour such as hanging, dropping and slow sending. Start opens the listeners
 * and an accept thread, which gives each connection a detached thread running Serve. Serve reads
 * one request, records it and lets Answer pick a route and send it, or hands control requests to
 * Control. mutex_ guards the routes, the recorded requests, the total rate and the connection
 * bookkeeping, while rateMutex_ guards the bandwidth allowance shared by all connections. Stop
 * relies on active_ and stopped_ to wait until the last detached thread has finished with the
 * server.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

namespace loopback {

namespace {

// Tested before each read, so a head can pass the limit by up to one 8192-byte buffer.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 64 * 1024 * 1024;

// The steady clock does not jump with wall-clock changes, so the elapsed time used for rate
// limiting never becomes negative.
std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. On
// failure the result is -1 and port keeps its old value.
int ListenLoopback(int& port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 64) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(s);
        return -1;
    }
    port = ntohs(address.sin_port);
    return s;
}

// send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished client into
// an error return instead of a SIGPIPE that would end the process.
bool WriteAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Compares names without regard to ASCII case and returns the first match. The pointer refers into
// the list and is valid only while the list is unchanged.
const std::string* FindHeader(const HeaderList& headers, const std::string& name) {
    for (const auto& header : headers)
        if (Lower(header.first) == Lower(name)) return &header.second;
    return nullptr;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Reads one request: its head up to CR LF CR LF and a body of Content-Length
// bytes. False when the client went away or sent no valid request.
bool ReadRequest(int socket, RecordedRequest& request) {
    std::string data;
    char buffer[8192];
    std::size_t headEnd = std::string::npos;
    // The whole buffer is searched again after each read, because the blank line may be split
    // between two reads.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (data.size() > kMaxHead) return false;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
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
        if (colon == std::string::npos) continue;
        std::size_t value = colon + 1;
        while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
        request.headers.emplace_back(line.substr(0, colon), line.substr(value));
    }
    std::size_t length = 0;
    // Without this header length stays 0 and the body ends up empty, since the resize below cuts
    // it to that length.
    if (const std::string* declared = FindHeader(request.headers, "Content-Length"))
        length = static_cast<std::size_t>(std::strtoull(declared->c_str(), nullptr, 10));
    if (length > kMaxBody) return false;
    // The read that completed the head may already have brought in the start of the body.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        request.body.append(buffer, static_cast<std::size_t>(n));
    }
    request.body.resize(std::min(request.body.size(), length));
    return true;
}

// A file route's bytes, mapped read-only while one answer is sent: a copy per
// connection of a 256 MiB body would cost more than the transfer.
struct MappedFile {
    const char* data = nullptr;
    std::size_t size = 0;
    bool mapped = false;
    MappedFile() = default;
    // A copy would unmap the same view a second time on destruction.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (mapped) ::munmap(const_cast<char*>(data), size);
    }
    // The descriptor is closed before returning, as a mapping outlives it. Call this once per
    // object; a second call would lose track of the first view.
    bool Open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat status {};
        bool ok = ::fstat(fd, &status) == 0;
        size = ok ? static_cast<std::size_t>(status.st_size) : 0;
        // mmap refuses a length of zero, so an empty file succeeds with a pointer to an empty
        // string and nothing to unmap.
        data = "";
        if (ok && size > 0) {
            void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            ok = view != MAP_FAILED;
            mapped = ok;
            if (ok) data = static_cast<const char*>(view);
        }
        ::close(fd);
        return ok;
    }
};

}  // namespace

Server::Server() = default;

Server::~Server() { Stop(); }

// Two ports are opened, but the accept loop serves only listener_. The kernel still completes
// connections to silent_, so a client there connects and gets no answer.
bool Server::Start() {
    listener_ = ListenLoopback(port_);
    silent_ = ListenLoopback(silentPort_);
    if (listener_ < 0 || silent_ < 0) {
        Stop();
        return false;
    }
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
}

// Only the first call does the work, so the destructor may follow an explicit Stop. The order
// matters: joining the acceptor first means no connection can be added afterwards, and the
// listeners are closed only when no thread uses them any more.
void Server::Stop() {
    if (stopping_.exchange(true)) return;
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    std::unique_lock<std::mutex> lock(mutex_);
    for (int socket : open_) ::shutdown(socket, SHUT_RDWR);
    // Wakes answers parked on a hanging route. Holding mutex_ here means a waiter has either seen
    // stopping_ or is already waiting, so the wake-up cannot be missed.
    stopped_.notify_all();
    // The wait releases mutex_, which the connection threads need in order to sign off.
    stopped_.wait(lock, [this] { return active_ == 0; });
    lock.unlock();
    if (listener_ >= 0) ::close(listener_);
    if (silent_ >= 0) ::close(silent_);
    listener_ = silent_ = -1;
}

void Server::AcceptLoop() {
    while (!stopping_) {
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // An interrupted call or a connection aborted before acceptance is retried. Other errors
        // end the loop, among them the one caused by Stop shutting the listener down.
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Stop may have begun between accept4 returning and the lock being taken.
        if (stopping_) {
            ::close(socket);
            break;
        }
        // Counted before the thread starts, so Stop cannot see zero while a connection is about to
        // be served.
        ++active_;
        open_.push_back(socket);
        std::thread([this, socket] {
            Serve(socket);
            // Removal from open_ and the close happen under one lock; otherwise Stop could shut
            // down a descriptor number already reused elsewhere. Notifying under the lock also
            // keeps Stop from returning while the condition variable is in use.
            std::lock_guard<std::mutex> done(mutex_);
            open_.erase(std::find(open_.begin(), open_.end(), socket));
            ::close(socket);
            --active_;
            stopped_.notify_all();
        }).detach();
    }
}

void Server::Serve(int socket) {
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    RecordedRequest request;
    if (!ReadRequest(socket, request)) return;
    // Control requests are not recorded, so they do not appear in Requests().
    if (request.target.compare(0, 10, "/_control/") == 0) {
        Control(socket, request);
    } else {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before answering, so a request that hangs or is dropped can still be seen.
            requests_.push_back(request);
        }
        Answer(socket, request);
    }
    // Let the client read everything before the connection goes.
    ::shutdown(socket, SHUT_WR);
    // Closing with unread input can make TCP send a reset, which may cost the client data it has
    // not read yet. The loop ends when the client closes, on an error, or after one second without
    // input.
    char drain[1024];
    pollfd waiting{socket, POLLIN, 0};
    while (::poll(&waiting, 1, 1000) > 0 && ::recv(socket, drain, sizeof drain, 0) > 0) {
    }
}

void Server::Answer(int socket, const RecordedRequest& request) {
    // "/a?x=1" becomes "/a"; without a question mark, find returns npos and the whole target is
    // kept.
    const std::string path = request.target.substr(0, request.target.find('?'));
    Route route;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The last route set for a path wins, so a test can replace one.
        for (auto it = routes_.rbegin(); it != routes_.rend(); ++it)
            if (it->path == path && (it->method.empty() || it->method == request.method) &&
                request.body.find(it->requestContains) != std::string::npos) {
                // Copied so that a long transfer needs no lock and is unaffected by SetRoute or
                // Reset. An empty method or requestContains matches any request.
                route = *it;
                found = true;
                break;
            }
    }
    if (!found) {
        route.status = 404;
        route.body = "no route for " + path;
    }
    if (route.hang) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Finishing connections signal stopped_ too, so the predicate is what keeps this one
        // waiting until Stop.
        stopped_.wait(lock, [this] { return stopping_.load(); });
        return;
    }

    MappedFile file;
    if (!route.file.empty() && !file.Open(route.file)) {
        route.status = 404;
        route.body = "cannot read " + route.file;
        // Clearing the name makes the selection below fall back to the error text in body.
        route.file.clear();
    }
    const char* source = route.file.empty() ? route.body.data() : file.data;
    const std::size_t sourceSize = route.file.empty() ? route.body.size() : file.size;
    int status = route.status;
    std::size_t offset = 0, length = sourceSize;  // the part of the source sent as the body
    std::string contentRange;
    const std::string* range = route.ranges ? FindHeader(request.headers, "Range") : nullptr;
    if (range) {
        unsigned long long first = 0, last = 0;
        const std::size_t size = sourceSize;
        char dash = 0;
        // With 1000 bytes, "bytes=200-299" gives offset 200, length 100 and "bytes 200-299/1000".
        // "bytes=200-" has no end, so last becomes 999 and length 800.
        std::istringstream rangeStream(range->substr(range->find('=') == std::string::npos ? 0 : range->find('=') + 1));
        rangeStream >> first >> dash;
        if (!(rangeStream >> last) || last >= size) last = size == 0 ? 0 : size - 1;
        // For an empty source first >= size holds for any value, so every range gets 416.
        if (range->compare(0, 6, "bytes=") != 0 || dash != '-' || first >= size || first > last) {
            status = 416;
            length = 0;
            contentRange = "bytes */" + std::to_string(size);
        } else {
            status = 206;
            offset = first;
            length = last - first + 1;
            contentRange = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size);
        }
    }

    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    for (const auto& header : route.headers) head += header.first + ": " + header.second + "\r\n";
    head += "Content-Type: " + route.contentType + "\r\n";
    if (route.ranges) head += "Accept-Ranges: bytes\r\n";
    if (!contentRange.empty()) head += "Content-Range: " + contentRange + "\r\n";
    // With noLength set, the client can tell the end of the body only by the connection closing.
    if (!route.noLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!WriteAll(socket, head.data(), head.size())) return;
    // A HEAD request gets the same head as a GET, including its Content-Length, and no body.
    if (request.method == "HEAD") return;
    std::size_t size = length;
    // A negative dropAfter turns this off. With length 1000 and dropAfter 300, the head announces
    // 1000 bytes but only 300 are sent.
    if (route.dropAfter >= 0 && static_cast<std::size_t>(route.dropAfter) < size)
        size = static_cast<std::size_t>(route.dropAfter);
    if (!WriteThrottled(socket, source + offset, size, route.bytesPerSecond)) return;
    if (size < length) {
        // A dropped connection: reset, so the client cannot take it for an end.
        linger reset{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::shutdown(socket, SHUT_RDWR);
    }
}

// Sends in slices under two limits: this connection's own rate and the total shared by all. True
// means every byte was sent; a send error or Stop in mid-transfer gives false.
bool Server::WriteThrottled(int socket, const char* data, std::size_t size, long long perConnection) {
    while (size > 0 && !stopping_) {
        long long total;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Read again for each slice, so SetTotalRate also affects transfers already running.
            total = totalRate_;
        }
        if (perConnection <= 0 && total <= 0) return WriteAll(socket, data, size);
        // Slices of a twentieth of a second's worth.
        std::size_t slice = size;
        // At 160000 bytes per second a slice is 8000 bytes. The minimum of 1 keeps rates below 20
        // from giving an empty slice that makes no progress.
        if (perConnection > 0) slice = std::min<std::size_t>(slice, static_cast<std::size_t>(std::max(1LL, perConnection / 20)));
        if (total > 0) {
            slice = std::min<std::size_t>(slice, static_cast<std::size_t>(std::max(1LL, total / 20)));
            for (;;) {
                std::unique_lock<std::mutex> lock(rateMutex_);
                const std::int64_t now = NowUs();
                // Tokens are bytes that may be sent. At a total of 1000000, 5000 microseconds add
                // 5000 tokens, and the cap of 100000 limits the burst after an idle spell.
                rateTokens_ = std::min<double>(static_cast<double>(total) / 10,
                                               rateTokens_ + static_cast<double>(now - rateStampUs_) * total / 1e6);
                rateStampUs_ = now;
                if (rateTokens_ >= static_cast<double>(slice)) {
                    rateTokens_ -= static_cast<double>(slice);
                    break;
                }
                // Released before sleeping so that other connections can refill and draw on the
                // allowance meanwhile.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (stopping_) return false;
            }
        }
        if (!WriteAll(socket, data, slice)) return false;
        data += slice;
        size -= slice;
        // Sleeps for the time the slice should take: 8000 bytes at 160000 per second is 50 ms.
        // Sending time comes on top, so the real rate is slightly lower.
        if (perConnection > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(slice) * 1000000 / perConnection));
    }
    return size == 0;
}

// Appends without removing an earlier route for the same path; that one is merely shadowed, as
// Answer searches from the back.
void Server::SetRoute(const Route& route) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_.push_back(route);
}

// Zero or less lifts the shared limit.
void Server::SetTotalRate(long long bytesPerSecond) {
    std::lock_guard<std::mutex> lock(mutex_);
    totalRate_ = bytesPerSecond;
}

// Answers already under way keep their own copy of the route, but lose the total limit at their
// next slice.
void Server::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_.clear();
    requests_.clear();
    totalRate_ = 0;
}

// Returns a copy made under the lock, so the caller's list does not change as more requests
// arrive.
std::vector<RecordedRequest> Server::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

}  // namespace loopback
