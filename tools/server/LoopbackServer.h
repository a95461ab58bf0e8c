// A small HTTP/1.1 server on 127.0.0.1 that plays the remote services in
// tests: it answers from a table of routes, records every request it receives
// byte for byte (headers in the order they came), and injects faults on
// request: status codes, redirects, a missing Content-Length, a connection
// dropped after N bytes, rate limits per connection and in total, and a port
// that accepts connections and never answers.
//
// One request a connection ("Connection: close"): the recorded head is then
// exactly what one request sent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace loopback {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Route {
    std::string method;         // empty: any method
    std::string path;           // exact, without the query string
    std::string requestContains;  // when set, only requests whose body holds this text
    int status = 200;
    HeaderList headers;         // extra response headers, in this order
    std::string body;
    std::string file;           // when set, the body is this file's bytes (benchmark files of hundreds of MiB)
    std::string contentType = "text/plain";
    bool ranges = false;        // honour "Range: bytes=a-b" with 206 / 416
    bool noLength = false;      // no Content-Length: the body ends with the connection
    long long dropAfter = -1;   // close after this many body bytes
    long long bytesPerSecond = 0;  // per-connection limit, 0: none
    bool hang = false;          // read the request, never answer
};

struct RecordedRequest {
    std::string method;
    std::string target;   // path and query string as sent
    std::string version;  // "HTTP/1.1"
    HeaderList headers;   // in the order received
    std::string head;     // the raw request head, up to and including CRLF CRLF
    std::string body;
};

class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Start();  // listens on 127.0.0.1, ports chosen by the system
    void Stop();
    int Port() const { return port_; }
    // A port whose connections are accepted by the system and never answered.
    int SilentPort() const { return silentPort_; }

    void SetRoute(const Route& route);
    void SetTotalRate(long long bytesPerSecond);  // all connections together, 0: none
    void Reset();                                // routes, records and limits
    std::vector<RecordedRequest> Requests() const;

private:
    void AcceptLoop();
    void Serve(int socket);
    void Answer(int socket, const RecordedRequest& request);
    bool WriteThrottled(int socket, const char* data, std::size_t size, long long perConnection);
    bool Control(int socket, const RecordedRequest& request);

    int listener_ = -1;
    int silent_ = -1;
    int port_ = 0;
    int silentPort_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<Route> routes_;
    std::vector<RecordedRequest> requests_;
    std::vector<int> open_;  // sockets being served, shut down by Stop
    int active_ = 0;
    long long totalRate_ = 0;
    std::mutex rateMutex_;
    double rateTokens_ = 0;
    std::int64_t rateStampUs_ = 0;
};

// JSON forms, for the control endpoints and route files.
std::string RequestsToJson(const std::vector<RecordedRequest>& requests);
bool RouteFromJson(const std::string& json, Route& route);
std::string RouteToJson(const Route& route);

}  // namespace loopback
