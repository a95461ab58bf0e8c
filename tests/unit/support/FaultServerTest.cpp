// The fault server's faults as a client sees them byte for byte, set through
// the JSON form of a route: natively in this process, under Wine in the
// build machine's server through its control endpoint.
#include <gtest/gtest.h>

#include "platform/Socket.h"
#include "support/HttpTestServer.h"

namespace {

using nlohmann::json;

// Sends `request` and reads the answer until the server closes.
std::string Exchange(int port, const std::string& request) {
    platform::Socket socket;
    if (!socket.StartConnect("127.0.0.1", port) || socket.WaitConnected(5000) != platform::SocketWait::Ready ||
        !socket.SendAll(request.data(), request.size(), 5000))
        return "no connection";
    std::string answer;
    char buffer[4096];
    while (socket.WaitReadable(10000) == platform::SocketWait::Ready) {
        const long n = socket.Receive(buffer, sizeof buffer);
        if (n == platform::kSocketWouldBlock) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

class FaultServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Ready()) GTEST_SKIP() << "no loopback server (SKINHELPER_TEST_SERVER_PORTS)";
    }
    std::string Get(const std::string& target, const std::string& lines = "") {
        return Exchange(server.Port(), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lines + "\r\n");
    }
    TestServer server;
};

TEST_F(FaultServerTest, FaultsShowInTheAnswer) {
    const struct {
        const char* what;
        json route;
        std::string lines;                // extra request lines
        std::string status;               // the answer's first line
        std::vector<std::string> header;  // lines the head holds
        std::vector<std::string> absent;  // header names it must not hold
        std::string body;
    } cases[] = {
        {"generated body", {{"generated", 5}}, "", "HTTP/1.1 200 OK", {"Content-Length: 5"}, {}, "xxxxx"},
        {"announced length",
         {{"body", "abc"}, {"announcedLength", 9}},
         "",
         "HTTP/1.1 200 OK",
         {"Content-Length: 9"},
         {},
         "abc"},
        {"no length", {{"body", "abc"}, {"noLength", true}}, "", "HTTP/1.1 200 OK", {}, {"Content-Length"}, "abc"},
        {"range",
         {{"body", "0123456789"}, {"ranges", true}},
         "Range: bytes=2-4\r\n",
         "HTTP/1.1 206 Partial Content",
         {"Content-Range: bytes 2-4/10", "Content-Length: 3"},
         {},
         "234"},
        {"wrong range",
         {{"body", "0123456789"}, {"ranges", true}, {"wrongRange", true}},
         "Range: bytes=2-\r\n",
         "HTTP/1.1 206 Partial Content",
         {"Content-Range: bytes 3-9/10", "Content-Length: 7"},
         {},
         "3456789"},
        {"range past the end",
         {{"body", "0123"}, {"ranges", true}},
         "Range: bytes=4-\r\n",
         "HTTP/1.1 416 Range Not Satisfiable",
         {"Content-Range: bytes */4", "Content-Length: 0"},
         {},
         ""},
        {"redirect ignores the range",
         {{"status", 301}, {"location", "/there"}, {"body", "moved"}, {"ranges", true}},
         "Range: bytes=2-\r\n",
         "HTTP/1.1 301 Moved Permanently",
         {"Location: /there", "Content-Length: 5"},
         {"Content-Range"},
         "moved"},
        {"no content type", {{"body", "b"}, {"contentType", ""}}, "", "HTTP/1.1 200 OK", {}, {"Content-Type"}, "b"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "/case" + std::to_string(++n);
        server.Route(path, c.route);
        const std::string answer = Get(server.Path(path), c.lines);
        const std::size_t headEnd = answer.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos) << answer;
        const std::string head = answer.substr(0, headEnd + 2);
        EXPECT_EQ(head.substr(0, head.find("\r\n")), c.status);
        for (const std::string& line : c.header)
            EXPECT_NE(head.find("\r\n" + line + "\r\n"), std::string::npos) << head;
        for (const std::string& name : c.absent) EXPECT_EQ(head.find("\r\n" + name + ":"), std::string::npos) << head;
        EXPECT_EQ(answer.substr(headEnd + 4), c.body);
    }
}

TEST_F(FaultServerTest, CutAtAnOffsetOnceEach) {
    server.Route("/cut", {{"body", "0123456789"}, {"dropAt", {4, 7}}});
    const auto body = [&] {
        const std::string answer = Get(server.Path("/cut"));
        EXPECT_NE(answer.find("\r\nContent-Length: 10\r\n"), std::string::npos) << answer;
        return answer.substr(std::min(answer.find("\r\n\r\n") + 4, answer.size()));
    };
    EXPECT_EQ(body(), "0123");
    EXPECT_EQ(body(), "0123456");
    EXPECT_EQ(body(), "0123456789");
}

// A proxy names the whole address in the request line; the route is found
// by its path, and the head is recorded as sent.
TEST_F(FaultServerTest, ProxyRequestFindsTheRouteByPath) {
    server.Route("/file", {{"body", "via proxy"}});
    const std::string target = "http://files.invalid" + server.Path("/file") + "?v=1";
    const std::string answer = Get(target);
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "via proxy");
    const std::vector<SeenRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].head, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// More clients than a listen queue holds, each sending a request and
// hanging up: every one connects, and none is answered. A queue left to
// fill would leave the next client's connect unanswered for minutes.
TEST_F(FaultServerTest, TheSilentPortTakesEveryClientAndAnswersNone) {
    const std::string request = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int client = 0; client < 150; ++client) {
        platform::Socket socket;
        ASSERT_TRUE(socket.StartConnect("127.0.0.1", server.SilentPort()));
        ASSERT_EQ(socket.WaitConnected(10000), platform::SocketWait::Ready) << "client " << client;
        ASSERT_TRUE(socket.SendAll(request.data(), request.size(), 5000));
        if (client % 50 == 0) {
            EXPECT_EQ(socket.WaitReadable(100), platform::SocketWait::TimedOut);
        }
    }
}

}  // namespace
