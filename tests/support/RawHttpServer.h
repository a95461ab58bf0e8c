// A small HTTP/1.1 file server on 127.0.0.1 for the downloader's tests and
// benchmark, on the platform's own sockets so that it runs natively and under
// Wine alike. One request a connection. It records each request head byte for
// byte and plays the faults a download must survive: Range ignored or
// answered with the wrong part, no length, redirects, a status, a connection
// dropped or stalled at a given offset, a slow line, a length it never sends,
// no answer at all.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Socket.h"

namespace testsupport {

struct Resource {
    std::string body;
    int status = 200;
    std::string location;           // for 301 and 302
    bool ranges = true;             // answer "Range: bytes=N-" with 206
    bool wrongRange = false;        // ... but with the part from one byte later
    bool noLength = false;          // no Content-Length; the close ends the body
    std::vector<std::int64_t> dropAt;   // file offsets: the first response to reach one is cut there (once each)
    std::vector<std::int64_t> stallAt;  // the same, but the connection stays open and silent
    std::int64_t bytesPerSecond = 0;    // per response, 0 = as fast as possible
    std::int64_t announcedLength = -1;  // a Content-Length of 200 answers other than the body's
    bool hang = false;                  // read the request, never answer
};

inline Resource FileResource(std::string body) {
    Resource resource;
    resource.body = std::move(body);
    return resource;
}

class RawHttpServer {
public:
    RawHttpServer() = default;
    ~RawHttpServer() { Stop(); }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    bool Start() {
        if (!listener_.Listen(0)) return false;
        port_ = listener_.LocalPort();
        acceptor_ = std::thread([this] { AcceptLoop(); });
        return port_ != 0;
    }

    void Stop() {
        if (stopping_.exchange(true)) return;
        if (acceptor_.joinable()) acceptor_.join();
        listener_.Close();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (platform::Socket* s : open_) s->Shutdown();
        }
        for (std::thread& t : TakeHandlers()) t.join();
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    void Set(const std::string& path, const Resource& resource) {
        std::lock_guard<std::mutex> lock(mutex_);
        resources_[path] = std::make_shared<Resource>(resource);
    }
    std::vector<std::string> Heads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return heads_;
    }

private:
    std::vector<std::thread> TakeHandlers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(handlers_);
    }

    void AcceptLoop() {
        while (!stopping_) {
            if (listener_.WaitReadable(20) != platform::SocketWait::Ready) continue;
            auto client = std::make_shared<platform::Socket>(listener_.Accept());
            if (!client->IsOpen()) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            handlers_.emplace_back([this, client] { Serve(*client); });
        }
    }

    void Serve(platform::Socket& socket) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            open_.insert(&socket);
        }
        Handle(socket);
        std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(&socket);
    }

    static std::string HeaderValue(const std::string& head, const std::string& name) {
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::size_t at = lower.find("\r\n" + name + ":");
        if (at == std::string::npos) return std::string();
        const std::size_t begin = head.find_first_not_of(' ', at + name.size() + 3);
        return head.substr(begin, head.find("\r\n", begin) - begin);
    }

    void Handle(platform::Socket& socket) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (stopping_ || socket.WaitReadable(5000) != platform::SocketWait::Ready) return;
            const long n = socket.Receive(buffer, sizeof buffer);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        head = head.substr(0, head.find("\r\n\r\n") + 4);
        // The path of the request line, also when a proxy request names the whole address.
        std::string target = head.substr(4, head.find(' ', 4) - 4);
        if (target.compare(0, 7, "http://") == 0) target = target.substr(std::min(target.find('/', 7), target.size()));
        target = target.substr(0, target.find('?'));

        // Shared, not copied: a benchmark serves a 64 MiB body to many connections.
        std::shared_ptr<Resource> shared;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            heads_.push_back(head);
            const auto it = resources_.find(target);
            if (it != resources_.end()) shared = it->second;
        }
        if (!shared) {
            shared = std::make_shared<Resource>();
            shared->status = 404;
        }
        const Resource& resource = *shared;
        if (resource.hang) {
            while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return;
        }
        if (resource.status != 200) {
            std::string answer = "HTTP/1.1 " + std::to_string(resource.status) + " Status\r\n";
            if (!resource.location.empty()) answer += "Location: " + resource.location + "\r\n";
            answer += "Content-Length: 6\r\nConnection: close\r\n\r\nstatus";
            socket.SendAll(answer.data(), answer.size(), 5000);
            return;
        }

        const std::int64_t total = static_cast<std::int64_t>(resource.body.size());
        std::int64_t start = 0;
        const std::string range = HeaderValue(head, "range");
        if (resource.ranges && range.compare(0, 6, "bytes=") == 0) start = std::stoll(range.substr(6));
        std::string answer;
        if (start > 0 && start < total) {
            // A server answering with a part it chose itself, one byte later.
            if (resource.wrongRange && start + 1 < total) ++start;
            answer = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(start) + "-" +
                     std::to_string(total - 1) + "/" + std::to_string(total) + "\r\n";
            answer += "Content-Length: " + std::to_string(total - start) + "\r\n";
        } else {
            start = 0;
            answer = "HTTP/1.1 200 OK\r\n";
            const std::int64_t length = resource.announcedLength >= 0 ? resource.announcedLength : total;
            if (!resource.noLength) answer += "Content-Length: " + std::to_string(length) + "\r\n";
        }
        answer += "Connection: close\r\n\r\n";
        if (!socket.SendAll(answer.data(), answer.size(), 5000)) return;

        std::int64_t end = total;
        bool stall = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            std::vector<std::int64_t>& drops = shared->dropAt;
            std::vector<std::int64_t>& stalls = shared->stallAt;
            for (auto* list : {&drops, &stalls}) {
                for (auto it = list->begin(); it != list->end(); ++it) {
                    if (*it > start && *it < end) {
                        end = *it;
                        stall = list == &stalls;
                        list->erase(it);
                        break;
                    }
                }
            }
        }
        const std::size_t piece =
            resource.bytesPerSecond > 0 ? static_cast<std::size_t>(std::max<std::int64_t>(resource.bytesPerSecond / 20, 1))
                                        : 256 * 1024;
        for (std::int64_t at = start; at < end && !stopping_;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(end - at, static_cast<std::int64_t>(piece)));
            if (!socket.SendAll(resource.body.data() + at, n, 5000)) return;
            at += static_cast<std::int64_t>(n);
            if (resource.bytesPerSecond > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        while (stall && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    platform::Socket listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Resource>> resources_;
    std::vector<std::string> heads_;
    std::vector<std::thread> handlers_;
    std::set<platform::Socket*> open_;
};

}  // namespace testsupport
