// The loopback test server as the HTTP tests see it. Natively it runs inside
// the test process; under Wine the tests reach the native server that the
// test run started (its port file is named by SKINHELPER_TEST_SERVER_PORTS)
// through its control endpoints. Each TestServer works under a path prefix of
// its own, so tests running at the same time never see each other's routes
// or requests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Text.h"

struct SeenRequest {
    Text method, target, version;
    std::vector<std::pair<Text, Text>> headers;  // in the order sent
    Text head;
    Bytes body;

    // Values of the headers named `name` exactly (letter case counts).
    std::vector<Text> Values(const Text& name) const;
    // The names of the headers, in order, keeping only those in `names`.
    std::vector<Text> NamesAmong(const std::vector<Text>& names) const;
};

class TestServer {
public:
    TestServer();
    ~TestServer();
    bool Ready() const { return port_ != 0; }
    int Port() const { return port_; }
    int SilentPort() const { return silentPort_; }
    // This test's path for `path` ("/page" -> "/t12-3/page").
    Text Path(const Text& path) const { return prefix_ + path; }
    Text Url(const Text& path) const;
    // The same path on the TLS port that shows test certificate `certificate`
    // (0 the good one, then another name, expired, self-signed, unknown
    // authority, client authentication only: testsupport::Certificate), by
    // the name the certificates carry; empty without TLS.
    Text TlsUrl(const Text& path, int certificate = 0) const;
    int TlsPort(int certificate = 0) const;  // 0 without TLS
    // The test authority's certificate (PEM) as this process names the file;
    // empty when the run has none.
    Text AuthorityFile() const { return authorityFile_; }
    Text HostPort() const;
    // A route under this test's prefix; fields as the server's JSON routes.
    void Route(const Text& path, nlohmann::json route);
    // The same with `body` as the answer's bytes, however large: under Wine
    // they go to the server as a file beside its ports file.
    void RouteBody(const Text& path, const std::string& body, nlohmann::json route);
    std::vector<SeenRequest> Requests() const;

private:
    struct Local;
    std::unique_ptr<Local> local_;
    int port_ = 0;
    int silentPort_ = 0;
    static constexpr int kTlsPorts = 6;  // one per test certificate
    int tlsPorts_[kTlsPorts] = {};
    Text authorityFile_;
    Text prefix_;
    std::string serverFolder_;        // under Wine: the server's folder, as it names it
    std::vector<std::string> files_;  // written for RouteBody, removed at the end
};

// The test authority trusted for a test suite's life: natively the test's
// environment does it (SSL_CERT_FILE); under Wine it goes into the test
// prefix's store. From SetUpTestSuite and TearDownTestSuite.
void HoldTestAuthority();
void ReleaseTestAuthority();
bool TestAuthorityTrusted();

Text Hex(const Bytes& bytes);
Text Hex(const Text& text);
