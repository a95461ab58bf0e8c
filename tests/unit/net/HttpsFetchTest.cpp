// The HTTP routine over https, natively through libcurl and under Wine
// through WinInet: the same exchange as over plain http, and a certificate
// that fails gives nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "net/Http.h"
#include "platform/CodePage.h"
#include "support/FaultServer.h"
#include "support/HttpTestServer.h"

namespace {

using nlohmann::json;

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

TEST_F(HttpsFetchTest, ACertificateThatFailsGivesNothingAndItsReason) {
    using testsupport::Certificate;
    server.Route("/doc", {{"body", "not for the wrong server"}});
    const struct {
        Certificate certificate;
        const char* reason;
    } cases[] = {
        {Certificate::WrongName, "证书与网站名称不符"},
        {Certificate::Expired, "证书已过期"},
        {Certificate::SelfSigned, "证书不受信任"},
        {Certificate::UnknownAuthority, "证书不受信任"},
        // A trusted authority's certificate, for client authentication only.
        {Certificate::WrongUsage, "证书用途不符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        HttpCall call;
        EXPECT_TRUE(HttpFetch(server.TlsUrl("/doc", static_cast<int>(c.certificate)), call).empty());
        EXPECT_EQ(DescribeHttpFailure(call.outcome), Gbk(c.reason)) << "system error " << call.outcome.systemError;
    }
    // Nothing was asked of the server behind a refused certificate.
    for (const SeenRequest& request : server.Requests()) EXPECT_NE(request.target, server.Path("/doc"));
}

// What was asked for over https is never sent on over plain http, at once or
// after a hop; a caller that follows redirects itself still sees them.
TEST_F(HttpsFetchTest, ARedirectFromHttpsToHttpIsRefused) {
    const auto moved = [](const Text& location) { return json{{"status", 302}, {"location", location}}; };
    server.Route("/plain", {{"body", "plain"}});
    server.Route("/secure", {{"body", "secure"}});
    server.Route("/tohttp", moved(server.Url("/plain")));
    server.Route("/up", moved(server.TlsUrl("/tohttp")));
    server.Route("/tohttps", moved(server.TlsUrl("/secure")));
    for (const Text& url : {server.TlsUrl("/tohttp"), server.Url("/up")}) {
        SCOPED_TRACE(url);
        HttpCall call;
        EXPECT_TRUE(HttpFetch(url, call).empty());
        EXPECT_EQ(DescribeHttpFailure(call.outcome), Gbk("不安全的跳转"));
        EXPECT_EQ(call.responseHeaders, Text(5000, ' '));  // as from a server that never answered
    }
    for (const SeenRequest& request : server.Requests()) EXPECT_NE(request.target, server.Path("/plain"));

    HttpCall own;
    own.noRedirect = true;
    HttpFetch(server.TlsUrl("/tohttp"), own);
    EXPECT_EQ(own.location, server.Url("/plain"));
    EXPECT_EQ(DescribeHttpFailure(own.outcome), "");

    // http to https is followed, and the log tells where the request ended.
    EXPECT_EQ(BytesToText(HttpFetch(server.Url("/tohttps"))), "secure");
    const std::vector<Text> lines = RecentLogLines(5);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const Text& line) {
        return line.find("http: ended at " + server.TlsUrl("/secure")) != Text::npos;
    }));
}

}  // namespace
