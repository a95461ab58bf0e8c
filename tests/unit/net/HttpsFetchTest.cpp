// The HTTP routine over https, natively through libcurl and under Wine
// through WinInet: the same exchange as over plain http, and a certificate
// that fails gives nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/Http.h"
#include "unit/net/HttpTestServer.h"

namespace {

class HttpsFetchTest : public ::testing::Test {
protected:
    // WinInet trusts the test authority through the test prefix's own store.
    static void SetUpTestSuite() { HoldTestAuthority(); }
    static void TearDownTestSuite() { ReleaseTestAuthority(); }
    void SetUp() override {
        ASSERT_TRUE(server.Ready());
        ASSERT_FALSE(server.TlsUrl("/").empty()) << "the test run's server speaks TLS";
        ASSERT_TRUE(TestAuthorityTrusted());
    }
    TestServer server;
};

TEST_F(HttpsFetchTest, ADocumentAndAPostGoOverTls) {
    server.Route("/doc", {{"body", "a document over TLS"}});
    const Bytes document = HttpFetch(server.TlsUrl("/doc"));
    EXPECT_EQ(Text(document.begin(), document.end()), "a document over TLS");

    server.Route("/post", {{"method", "POST"}, {"body", "ok"}});
    const Text sent = "a=1&b=%E4%BD%A0 \x01\x7f\xb2\xe2";  // sent as it is, byte for byte
    const Bytes answer = HttpFetch(server.TlsUrl("/post"), 1, sent);
    EXPECT_EQ(Text(answer.begin(), answer.end()), "ok");
    bool seen = false;
    for (const SeenRequest& request : server.Requests()) {
        if (request.target != server.Path("/post")) continue;
        seen = true;
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(Text(request.body.begin(), request.body.end()), sent);
    }
    EXPECT_TRUE(seen);
}

TEST_F(HttpsFetchTest, ACertificateThatFailsGivesNothing) {
    server.Route("/doc", {{"body", "not for the wrong server"}});
    const char* const kinds[] = {"", "another name", "expired", "self-signed", "unknown authority"};
    for (int certificate = 1; certificate <= 4; ++certificate)
        EXPECT_TRUE(HttpFetch(server.TlsUrl("/doc", certificate)).empty()) << kinds[certificate];
    // Nothing was asked of the server behind a refused certificate.
    for (const SeenRequest& request : server.Requests()) EXPECT_NE(request.target, server.Path("/doc"));
}

}  // namespace
