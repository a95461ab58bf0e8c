// A small HTTP/1.1 server on 127.0.0.1 that plays the remote services in
// tests, the benchmarks and the demo world. It runs inside a test program
// (natively and under Wine: plain BSD sockets or Winsock) and as the program
// skinhelper-testserver.
//
// It answers from a table of routes, records every request byte for byte
// (headers in the order they came) and injects, per route, the faults a
// client must survive: any status, redirects, a missing or a false
// Content-Length, Range requests honoured, ignored or answered with the wrong
// part, connections reset after N bytes or cut or stalled at a file offset,
// rate limits per connection and in total, bodies held back until N requests
// arrived, bodies of any size made while sent, a route that never answers
// and a port that accepts connections and never answers.
//
// With StartTls it also speaks TLS, natively (OpenSSL): one more port for
// each certificate of make-test-certs.sh, the good one and the bad ones.
//
// One request a connection ("Connection: close"): a recorded head is exactly
// what one request sent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Route {
    std::string method;           // empty: any method
    std::string path;             // exact, without the query string
    std::string requestContains;  // when set, only requests whose body holds this text
    int status = 200;
    HeaderList headers;    // extra response headers, in this order
    std::string location;  // when set, a Location header (redirects)
    std::string body;
    std::string file;            // when set, the body is this file's bytes (benchmark files of hundreds of MiB)
    std::int64_t generated = 0;  // when set, the body is this many 'x' bytes, made while sent
    std::string contentType = "text/plain";  // empty: no Content-Type header
    bool ranges = false;                     // honour "Range: bytes=a-b" with 206 / 416 (not on redirects)
    bool wrongRange = false;                 // ... but answer with the part from one byte later
    bool noLength = false;                   // no Content-Length: the body ends with the connection
    std::int64_t announcedLength = -1;       // a Content-Length other than the body's, on whole answers
    std::int64_t dropAfter = -1;             // reset the connection after this many body bytes, every time
    // File offsets: the first answer to reach one is cut there (closed
    // cleanly, or left open and silent for a stall), once each.
    std::vector<std::int64_t> dropAt;
    std::vector<std::int64_t> stallAt;
    std::int64_t bytesPerSecond = 0;  // per-connection limit, 0: none
    bool hang = false;                // read the request, never answer
    // Bodies wait until this many requests for the path have arrived: a test
    // that wants the file split knows every connection asked for its part
    // before any could finish and flow on into another's.
    int bodiesAfterRequests = 0;
};

// The defaults of a downloadable file: ranges honoured, no Content-Type.
struct Resource : Route {
    Resource() {
        ranges = true;
        contentType.clear();
    }
};

inline Resource FileResource(std::string body) {
    Resource resource;
    resource.body = std::move(body);
    return resource;
}

// The certificates a TLS port can present (make-test-certs.sh).
enum class Certificate { Good, WrongName, Expired, SelfSigned, UnknownAuthority, WrongUsage };
constexpr int kCertificateKinds = 6;

struct RecordedRequest {
    std::string method;
    std::string target;   // path and query string as sent
    std::string version;  // "HTTP/1.1"
    HeaderList headers;   // in the order received
    std::string head;     // the raw request head, up to and including CR LF CR LF
    std::string body;
};

class FaultServer {
public:
    FaultServer();
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    bool Start();  // listens on 127.0.0.1, ports chosen by the system
    // Ends every connection and waits for their threads.
    void Stop();
    int Port() const { return port_; }
    // A port whose connections are accepted by the system and never answered.
    int SilentPort() const { return silentPort_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // After Start: TLS on one port per certificate, the same routes behind
    // them. `folder` holds make-test-certs.sh's files. False where the
    // server has no TLS (Windows builds) or a file is missing.
    bool StartTls(const std::string& folder);
    int TlsPort(Certificate certificate = Certificate::Good) const { return tlsPorts_[static_cast<int>(certificate)]; }
    // The address a client names: "localhost", which the certificates name.
    std::string TlsUrl(const std::string& path, Certificate certificate = Certificate::Good) const {
        return "https://localhost:" + std::to_string(TlsPort(certificate)) + path;
    }

    // The last route set for a path wins, so a test can replace one.
    void SetRoute(const Route& route);
    void Set(const std::string& path, const Route& route);
    void SetTotalRate(std::int64_t bytesPerSecond);  // all connections together, 0: none
    void Reset();                                    // routes, records and limits

    std::vector<RecordedRequest> Requests() const;
    std::vector<std::string> Heads() const;
    // Body bytes handed to the system so far, all answers together: how much
    // of a body a client took before it hung up (plus socket buffers).
    std::int64_t BodyBytesSent() const { return bodyBytesSent_; }

    struct Connection;

private:
    void StartAcceptor(std::intptr_t listener, void* tls);
    void AcceptLoop(std::intptr_t listener, void* tls);
    void SilentLoop(std::intptr_t listener);
    void Serve(Connection& connection);
    void Answer(Connection& connection, const RecordedRequest& request);
    void Control(Connection& connection, const RecordedRequest& request);
    std::shared_ptr<Route> Find(const std::string& path, const RecordedRequest& request);
    bool SendBody(Connection& connection, const char* data, std::size_t size, std::int64_t perConnection);
    bool TakeTotalRate(std::size_t& slice);
    bool SendAll(Connection& connection, const std::string& bytes);
    void WaitForStop();

    std::intptr_t listener_ = -1;
    std::intptr_t silent_ = -1;
    int port_ = 0;
    int silentPort_ = 0;
    std::vector<std::intptr_t> tlsListeners_;
    std::vector<void*> tlsContexts_;  // SSL_CTX, one per certificate
    int tlsPorts_[kCertificateKinds] = {};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> acceptorDone_{true};
    std::atomic<std::int64_t> bodyBytesSent_{0};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Route>> routes_;
    std::vector<RecordedRequest> requests_;
    std::map<std::string, int> requestsFor_;
    std::vector<Connection*> open_;  // being served, shut down by Stop
    int active_ = 0;                 // serving threads, the acceptor included
    std::int64_t totalRate_ = 0;
    double rateTokens_ = 0;
    std::int64_t rateStampUs_ = 0;
};

// JSON forms, for the control endpoints and route files.
std::string RequestsToJson(const std::vector<RecordedRequest>& requests);
bool RouteFromJson(const std::string& json, Route& route);

}  // namespace testsupport
