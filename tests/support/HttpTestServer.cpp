/*
 * Gives tests their routes, addresses and recorded requests from the loopback server in two ways.
 * Outside Windows each TestServer owns a FaultServer and calls it directly; in Windows builds it
 * sends routes as JSON over HTTP and fetches the requests back as hex. Both ways end in Parse, so
 * a test sees the same SeenRequest. The constructor settles the ports and the path prefix that the
 * other calls build on, and a port left at 0 means there is no such server. The functions at the
 * end keep the test authority trusted between hold and release.
 */
#include "support/HttpTestServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "net/Http.h"

#ifndef _WIN32
#include <unistd.h>

#include "support/FaultServer.h"
#else
#include <process.h>

#include "trust/TrustedTestRoot.h"
#endif

namespace {

#ifdef _WIN32
// Two digits make one byte, high half first: "4B" gives 4 * 16 + 11 = 75. The | 0x20 folds
// capitals to small letters, and an odd last digit is dropped. The digits themselves are not
// checked.
Bytes FromHex(const std::string& hex) {
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(value(hex[i]) * 16 + value(hex[i + 1])));
    return bytes;
}
#endif

SeenRequest Parse(const Text& head, const Bytes& body) {
    SeenRequest request;
    request.head = head;
    request.body = body;
    std::size_t begin = 0;
    bool first = true;
    while (begin < head.size()) {
        std::size_t end = head.find("\r\n", begin);
        // A last line without CR LF runs to the end of the head; `begin` then passes the end and
        // the loop stops.
        if (end == Text::npos) end = head.size();
        const Text line = head.substr(begin, end - begin);
        begin = end + 2;
        if (line.empty()) break;
        if (first) {
            first = false;
            // The first and the last space bound the target, so spaces inside it survive. In "GET
            // /a HTTP/1.1" a is 3 and b is 6, which leaves the two characters "/a".
            const std::size_t a = line.find(' '), b = line.rfind(' ');
            request.method = line.substr(0, a);
            request.target = line.substr(a + 1, b - a - 1);
            request.version = line.substr(b + 1);
            continue;
        }
        const std::size_t colon = line.find(':');
        std::size_t value = colon + 1;
        while (value < line.size() && line[value] == ' ') ++value;
        request.headers.emplace_back(line.substr(0, colon), line.substr(value));
    }
    return request;
}

int ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

}  // namespace

std::vector<Text> SeenRequest::Values(const Text& name) const {
    std::vector<Text> values;
    for (const auto& header : headers)
        if (header.first == name) values.push_back(header.second);
    return values;
}

std::vector<Text> SeenRequest::NamesAmong(const std::vector<Text>& names) const {
    std::vector<Text> found;
    // Headers are the outer loop, which gives the order sent and not that of `names`; a header
    // sent twice is listed twice.
    for (const auto& header : headers)
        for (const Text& name : names)
            if (header.first == name) found.push_back(name);
    return found;
}

Text Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    Text hex;
    for (std::uint8_t c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

Text Hex(const Text& text) {
    return Hex(TextToBytes(text));
}

#ifndef _WIN32

// Complete before the constructor and destructor below, because the unique_ptr must be able to
// destroy it there.
struct TestServer::Local {
    testsupport::FaultServer server;
};

TestServer::TestServer() : local_(std::make_unique<Local>()) {
    static_assert(testsupport::kCertificateKinds == kTlsPorts, "a port for every test certificate");
    if (local_->server.Start()) {
        port_ = local_->server.Port();
        silentPort_ = local_->server.SilentPort();
        // The test run trusts the test authority through SSL_CERT_FILE; the
        // server's certificates lie beside it.
        const char* authority = std::getenv("SSL_CERT_FILE");
        authorityFile_ = authority ? authority : "";
        // The folder is the authority file's path up to its last slash. If TLS does not start, the
        // TLS ports stay 0 and TlsUrl returns empty text.
        if (!authorityFile_.empty() &&
            local_->server.StartTls(authorityFile_.substr(0, authorityFile_.find_last_of('/'))))
            for (int i = 0; i < testsupport::kCertificateKinds; ++i)
                tlsPorts_[i] = local_->server.TlsPort(static_cast<testsupport::Certificate>(i));
    }
    // The process id is enough here: each TestServer has a server, and so a route table, to
    // itself.
    prefix_ = "/t" + std::to_string(ProcessId());
}

TestServer::~TestServer() {
    local_->server.Stop();
}

void TestServer::Route(const Text& path, nlohmann::json route) {
    // Overwrites any path the caller put in; `route` is a copy, so the caller's object stays as it
    // was.
    route["path"] = Path(path);
    testsupport::Route parsed;
    if (testsupport::RouteFromJson(route.dump(), parsed)) local_->server.SetRoute(parsed);
}

void TestServer::RouteBody(const Text& path, const std::string& body, nlohmann::json route) {
    route["path"] = Path(path);
    testsupport::Route parsed;
    if (!testsupport::RouteFromJson(route.dump(), parsed)) return;
    // Set after parsing, so the bytes never pass through JSON, whose dump() throws on text that is
    // not valid UTF-8.
    parsed.body = body;
    local_->server.SetRoute(parsed);
}

std::vector<SeenRequest> TestServer::Requests() const {
    std::vector<SeenRequest> seen;
    for (const testsupport::RecordedRequest& request : local_->server.Requests())
        seen.push_back(Parse(request.head, Bytes(request.body.begin(), request.body.end())));
    return seen;
}

#else

struct TestServer::Local {};

TestServer::TestServer() {
    // Wine hands a finished process's id to the next one, and the server
    // outlives every test process: the start time keeps prefixes apart.
    static std::atomic<int> counter{0};
    static const long long started = std::chrono::steady_clock::now().time_since_epoch().count();
    prefix_ = "/t" + std::to_string(ProcessId()) + "-" + std::to_string(started) + "-" + std::to_string(++counter);
    const char* file = std::getenv("SKINHELPER_TEST_SERVER_PORTS");
#ifdef SKINHELPER_TEST_SERVER_PORTS
    // The environment variable wins over the path built into the program.
    if (!file) file = SKINHELPER_TEST_SERVER_PORTS;
#endif
    if (!file) return;
    // The test authority lies in the tls folder beside the ports file.
    const std::string ports = file;
    // For "/run/ports" the folder is "/run" and the authority "Z:/run/tls/ca.pem"; Z: is the drive
    // under which Wine shows the Unix root.
    serverFolder_ = ports.substr(0, ports.rfind('/'));
    authorityFile_ = "Z:" + serverFolder_ + "/tls/ca.pem";
    std::ifstream in(std::string("Z:") + file);
    in >> port_ >> silentPort_;
    // Both numbers must be read; otherwise both go back to 0 and Ready() is false.
    if (!in) port_ = silentPort_ = 0;
    // Then the TLS ports, when the server speaks TLS.
    int tls[kTlsPorts] = {};
    // Read into a local array first, so that a file with fewer than six TLS ports leaves them all
    // at 0 instead of setting some.
    for (int& port : tls) in >> port;
    if (in)
        for (int i = 0; i < kTlsPorts; ++i) tlsPorts_[i] = tls[i];
}

TestServer::~TestServer() {
    for (const std::string& file : files_) std::remove(("Z:" + file).c_str());
}

void TestServer::Route(const Text& path, nlohmann::json route) {
    route["path"] = Path(path);
    HttpFetch("http://" + HostPort() + "/_control/route", 1, route.dump());
}

void TestServer::RouteBody(const Text& path, const std::string& body, nlohmann::json route) {
    // The server reads the file by its own name for it: without the drive.
    std::string name = "body" + Path(path);
    // One flat file name: "/page" under prefix "/t12-5-1" becomes "body-t12-5-1-page". The prefix
    // keeps tests from overwriting each other's files.
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string file = serverFolder_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // route that names it is sent.
    std::ofstream("Z:" + file, std::ios::binary) << body;
    files_.push_back(file);
    route["file"] = file;
    Route(path, route);
}

std::vector<SeenRequest> TestServer::Requests() const {
    const Bytes reply = HttpFetch("http://" + HostPort() + "/_control/requests");
    // With exceptions off, a reply that is not JSON gives a discarded value, which the array check
    // turns into an empty list.
    const nlohmann::json list = nlohmann::json::parse(reply.begin(), reply.end(), nullptr, false);
    std::vector<SeenRequest> seen;
    if (!list.is_array()) return seen;
    for (const auto& item : list) {
        const Bytes head = FromHex(item.value("headHex", std::string()));
        SeenRequest request = Parse(Text(head.begin(), head.end()), FromHex(item.value("bodyHex", std::string())));
        // A proxy request names the whole address before the path.
        Text path = request.target;
        // Works on a copy, so request.target still shows what was sent. An address with no slash
        // after the host leaves an empty path, which matches no prefix.
        if (path.compare(0, 7, "http://") == 0) path.erase(0, std::min(path.find('/', 7), path.size()));
        // The added slash keeps "/t12-5-1" from also matching the requests of "/t12-5-12".
        if (path.compare(0, prefix_.size() + 1, prefix_ + "/") == 0) seen.push_back(request);
    }
    return seen;
}

#endif

Text TestServer::HostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

Text TestServer::Url(const Text& path) const {
    return "http://" + HostPort() + Path(path);
}

int TestServer::TlsPort(int certificate) const {
    // A number outside the table gives 0, the same answer as a port without TLS.
    return certificate >= 0 && certificate < kTlsPorts ? tlsPorts_[certificate] : 0;
}

Text TestServer::TlsUrl(const Text& path, int certificate) const {
    const int port = TlsPort(certificate);
    return port == 0 ? Text() : "https://localhost:" + std::to_string(port) + Path(path);
}

#ifdef _WIN32
namespace {
// One holder for the whole process, made on first use and shared by the three functions below.
std::unique_ptr<TrustedTestRoot>& HeldAuthority() {
    static std::unique_ptr<TrustedTestRoot> held;
    return held;
}
}  // namespace

void HoldTestAuthority() {
    // The temporary TestServer serves only to find the authority's file and is gone after this
    // statement; the root stays held.
    HeldAuthority() = std::make_unique<TrustedTestRoot>(TestServer().AuthorityFile());
}
void ReleaseTestAuthority() {
    HeldAuthority().reset();
}
bool TestAuthorityTrusted() {
    return HeldAuthority() && HeldAuthority()->Trusted();
}
#else
void HoldTestAuthority() {}
void ReleaseTestAuthority() {}
bool TestAuthorityTrusted() {
    return true;
}
#endif
