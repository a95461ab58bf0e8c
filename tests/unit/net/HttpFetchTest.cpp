// HttpFetch and HttpGetBytes against the loopback server: natively through
// libcurl, under Wine through WinInet. Both must show the program the same.
#include <gtest/gtest.h>

#include "net/Http.h"
#include "platform/CodePage.h"
#include "platform/HttpClient.h"
#include "support/HttpTestServer.h"

namespace {

using nlohmann::json;

class HttpFetchTest : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running, so a run without the server's ports
    // reports these tests as skipped, not failed.
    void SetUp() override {
        if (!server.Ready()) GTEST_SKIP() << "no loopback server (SKINHELPER_TEST_SERVER_PORTS)";
    }

    // Returns the one request a test expects the server to have seen. Fatal assertions need a void
    // function, so the count is checked with EXPECT and the code runs on: with several requests
    // the first is returned, with none a blank SeenRequest, which keeps front() off an empty
    // vector.
    SeenRequest Only() {
        const std::vector<SeenRequest> seen = server.Requests();
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? SeenRequest() : seen.front();
    }

    // gtest builds a new fixture object for each test. The request counts below rely on that: a
    // test sees only what it asked for itself.
    TestServer server;
};

// The filter for NamesAmong. Comparing its result with this same list checks presence and order at
// once, while lines outside the list, such as the HTTP library's own, cannot upset the comparison.
const std::vector<Text> kProgramLines = {"Referer", "Accept", "Accept-Language", "Content-Type"};

TEST_F(HttpFetchTest, GetSendsTheFourDefaultLinesInOrder) {
    server.Route("/page", {{"body", "hello"}});
    const Text url = server.Url("/page?Q=1");
    HttpCall call;
    EXPECT_EQ(BytesToText(HttpFetch(url, call)), "hello");
    // The completed header lines are written back into the call, so a caller who reuses the
    // HttpCall starts with this Referer already in place.
    EXPECT_EQ(call.extraHeaders, "Referer: " + url +
                                     "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: "
                                     "application/x-www-form-urlencoded");
    const SeenRequest seen = Only();
    EXPECT_EQ(seen.method, "GET");
    // The route was set without a query, yet the request must arrive with it, and with the capital
    // Q kept.
    EXPECT_EQ(seen.target, server.Path("/page?Q=1"));
    EXPECT_EQ(seen.version, "HTTP/1.1");
    EXPECT_EQ(seen.NamesAmong(kProgramLines), kProgramLines);
    EXPECT_EQ(seen.Values("Referer"), std::vector<Text>{url});
    EXPECT_EQ(seen.Values("User-Agent"), std::vector<Text>{kDefaultAgent});
    EXPECT_TRUE(seen.Values("Cookie").empty());
    EXPECT_TRUE(seen.body.empty());
    // The answer has no Location line, so location holds the whole header block. The 15 characters
    // compared are exactly the status line.
    EXPECT_EQ(call.location.compare(0, 15, "HTTP/1.1 200 OK"), 0) << call.location;
    EXPECT_EQ(call.location, call.responseHeaders);
}

TEST_F(HttpFetchTest, CallersHeadersAndCookiesGoOut) {
    // Both cookies carry an attribute because the scan takes a value only when a ";" follows it.
    server.Route("/c", {{"body", "x"},
                        {"headers", json::array({json::array({"Set-Cookie", "a=1; path=/"}),
                                                 json::array({"Set-Cookie", "b=2; HttpOnly"})})}});
    HttpCall call;
    call.extraHeaders = "Accept: text/html\r\nUser-Agent: Tester/1";
    call.cookies = "a=0; c=3";
    HttpFetch(server.Url("/c"), call);
    const SeenRequest seen = Only();
    EXPECT_EQ(seen.Values("Accept"), std::vector<Text>{"text/html"});
    EXPECT_EQ(seen.Values("Accept-Language"), std::vector<Text>{"zh-cn"});
    EXPECT_EQ(seen.Values("User-Agent"), std::vector<Text>{"Tester/1"});
    // The request carries the cookies as they were before the call; the answer's are merged
    // afterwards. So a=0 goes out, then a becomes 1, b is inserted and c=3 stays.
    EXPECT_EQ(seen.Values("Cookie"), std::vector<Text>{"a=0; c=3"});
    EXPECT_EQ(call.responseCookies, "a=1;b=2");
    EXPECT_EQ(call.cookies, "a=1; b=2; c=3");
}

TEST_F(HttpFetchTest, RangeRequestsOfTheFileServer) {
    // Each digit equals its own offset, so the expected bodies can be read off the ranges: 2-4
    // includes both ends and gives three bytes, 7- runs to the last byte, and 10- starts just past
    // it, which is a 416 with no body.
    server.Route("/file.zip", {{"body", "0123456789"}, {"ranges", true}});
    const struct {
        const char* range;
        const char* body;
        const char* status;
    } cases[] = {{"bytes=2-4", "234", "HTTP/1.1 206"}, {"bytes=7-", "789", "HTTP/1.1 206"},
                 {"bytes=10-", "", "HTTP/1.1 416"}};
    for (const auto& c : cases) {
        HttpCall call;
        call.extraHeaders = Text("Range: ") + c.range;
        EXPECT_EQ(BytesToText(HttpFetch(server.Url("/file.zip"), call)), c.body) << c.range;
        // Twelve characters reach to the end of the status code, so the reason phrase is left out
        // of the comparison.
        EXPECT_EQ(call.responseHeaders.compare(0, 12, c.status), 0) << call.responseHeaders;
    }
    // Without a Range line the same route gives the whole body, and its headers announce that
    // ranges are accepted.
    HttpCall whole;
    EXPECT_EQ(BytesToText(HttpFetch(server.Url("/file.zip"), whole)), "0123456789");
    EXPECT_NE(whole.responseHeaders.find("Accept-Ranges: bytes"), Text::npos);
}

TEST_F(HttpFetchTest, DeletedCookieIsDropped) {
    // The value "deleted" is what removes the cookie: MergeCookies drops a name with that value
    // even when no expiry date comes with it.
    server.Route("/d", {{"headers", json::array({json::array({"Set-Cookie", "a=deleted; expires=Thu, 01 Jan 1970"})})}});
    HttpCall call;
    call.cookies = "a=1; c=3";
    HttpFetch(server.Url("/d"), call);
    EXPECT_EQ(call.cookies, "c=3");
}

TEST_F(HttpFetchTest, PostSendsTheTextUnencodedAndStoresItsBytes) {
    server.Route("/post", {{"method", "POST"}, {"body", "ok"}});
    HttpCall call;
    // Method 1 makes the request a POST; the untouched default in the tests above gives a GET.
    call.method = 1;
    // Spaces, percent signs, quotes and GBK bytes are what form encoding would rewrite. The body
    // must arrive without such a change, although the Content-Type line names a urlencoded form.
    call.postText = Gbk("a=1&b=中 文%&c={\"d\":\"e\"}");
    EXPECT_EQ(BytesToText(HttpFetch(server.Url("/post"), call)), "ok");
    const SeenRequest seen = Only();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(Hex(seen.body), Hex(call.postText));
    // postBytes was empty before the call; the fetch fills it from postText, and since bytes win
    // over text, a later change to postText alone would not be sent with this call object.
    EXPECT_EQ(call.postBytes, TextToBytes(call.postText));
    EXPECT_EQ(seen.NamesAmong(kProgramLines), kProgramLines);
}

TEST_F(HttpFetchTest, PostBytesWinOverText) {
    server.Route("/post", {{"method", "POST"}});
    HttpCall call;
    call.method = 1;
    call.postText = "ignored";
    // The zero in the middle shows that the body is sent by its length: were it treated as a C
    // string, only 62 would arrive instead of 620079.
    call.postBytes = {'b', 0, 'y'};
    HttpFetch(server.Url("/post"), call);
    EXPECT_EQ(Hex(Only().body), "620079");
}

// An HTTP error status is still an answer: the body comes back as usual, and only the status line
// in responseHeaders tells the caller that it was a 404.
TEST_F(HttpFetchTest, ErrorPageBodyIsReturned) {
    server.Route("/gone", {{"status", 404}, {"body", "<html>not here</html>"}});
    HttpCall call;
    EXPECT_EQ(BytesToText(HttpFetch(server.Url("/gone"), call)), "<html>not here</html>");
    EXPECT_EQ(call.responseHeaders.compare(0, 12, "HTTP/1.1 404"), 0);
}

TEST_F(HttpFetchTest, RedirectsAreFollowedUnlessSwitchedOff) {
    server.Route("/from", {{"status", 302}, {"headers", json::array({json::array({"Location", server.Path("/to")})})}});
    server.Route("/to", {{"body", "arrived"}});
    EXPECT_EQ(BytesToText(HttpFetch(server.Url("/from"))), "arrived");

    HttpCall call;
    call.noRedirect = true;
    // With redirects off the caller gets the Location value just as the server sent it, here a
    // path without scheme or host, and has to resolve it itself.
    HttpFetch(server.Url("/from"), call);
    EXPECT_EQ(call.location, server.Path("/to"));
    // The followed fetch makes two requests, /from and /to; the one with noRedirect adds a single
    // /from.
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(HttpFetchTest, RedirectLoopEnds) {
    server.Route("/loop", {{"status", 302}, {"headers", json::array({json::array({"Location", server.Path("/loop")})})}});
    HttpCall call;
    EXPECT_TRUE(HttpFetch(server.Url("/loop"), call).empty());
    const std::size_t requests = server.Requests().size();
    // At least two requests prove that the redirect was followed at all. The upper bound is the
    // first request plus kMaxRedirects further ones, with one to spare.
    EXPECT_GE(requests, 2u);
    EXPECT_LE(requests, static_cast<std::size_t>(kMaxRedirects) + 2);
}

TEST_F(HttpFetchTest, OversizedHeadersLeaveSpacesAndNoCookies) {
    // The fillers alone come to 6000 characters, past the 4999 that FitResponseHeaders still lets
    // through. The block is blanked before it is scanned, so even the cookie at its front is lost,
    // while the body is delivered as usual.
    server.Route("/big", {{"body", "b"},
                          {"headers", json::array({json::array({"Set-Cookie", "a=1; path=/"}),
                                                   // Wine cuts a single line at 4 KiB
                                                   json::array({"X-Filler-1", std::string(2000, 'f')}),
                                                   json::array({"X-Filler-2", std::string(2000, 'f')}),
                                                   json::array({"X-Filler-3", std::string(2000, 'f')})})}});
    HttpCall call;
    EXPECT_EQ(BytesToText(HttpFetch(server.Url("/big"), call)), "b");
    EXPECT_EQ(call.responseHeaders, Text(5000, ' '));
    EXPECT_EQ(call.location, Text(5000, ' '));
    EXPECT_EQ(call.responseCookies, "");
}

TEST_F(HttpFetchTest, BodyWithoutLengthIsReadToTheEnd) {
    // With no length announced, the client cannot tell beforehand how much will come, so the read
    // has to go on until the transfer ends.
    const std::string body(70000, 'z');
    server.Route("/nolength", {{"body", body}, {"noLength", true}});
    EXPECT_EQ(BytesToText(HttpFetch(server.Url("/nolength"))), body);
}

TEST_F(HttpFetchTest, TextIsConvertedFromUtf8) {
    server.Route("/utf8", {{"body", "名字=蔓果"}});
    // The body goes out as UTF-8, and HttpFetchText returns it in GBK, the code page of the
    // program's texts. HttpFetch itself hands back the raw bytes.
    EXPECT_EQ(HttpFetchText(server.Url("/utf8")), Gbk("名字=蔓果"));
}

TEST_F(HttpFetchTest, EmptyHostMakesNoRequest) {
    HttpCall call;
    call.extraHeaders = "X: 1";
    // Three slashes leave the host empty. That has to be noticed before the headers are completed,
    // or extraHeaders would come back with a Referer and the other default lines.
    EXPECT_TRUE(HttpFetch("http:///newcgi/x", call).empty());
    EXPECT_EQ(call.extraHeaders, "X: 1");  // untouched: nothing was sent
    EXPECT_EQ(call.location, "");
}

// Short limits keep this quick; that the request ended on them, not on
// anything the server did, is what the outcome says.
TEST_F(HttpFetchTest, ServerThatNeverAnswersEndsOnTheTimeouts) {
    server.Route("/hang", {{"hang", true}});
    const HttpTimeouts shortOnes{300, 300};
    // Two kinds of silence, a route that hangs and a port that stays silent, must look the same to
    // the caller.
    for (const Text& url : {server.Url("/hang"), "http://127.0.0.1:" + std::to_string(server.SilentPort()) + "/x"}) {
        SCOPED_TRACE(url);
        HttpCall call;
        call.timeouts = shortOnes;
        EXPECT_TRUE(HttpFetch(url, call).empty());
        EXPECT_EQ(call.outcome.failure, static_cast<int>(platform::HttpFailure::TimedOut));
        EXPECT_EQ(DescribeHttpFailure(call.outcome), Gbk("连接超时"));
        // HttpGet takes no call object; its outcome travels in the returned HttpBody and must name
        // the same failure as the HttpFetch above.
        const HttpBody got = HttpGet(url, shortOnes);
        EXPECT_TRUE(got.bytes.empty());
        EXPECT_EQ(got.outcome.failure, static_cast<int>(platform::HttpFailure::TimedOut));
    }
}

TEST_F(HttpFetchTest, GetBytesIsAPlainHttp10Get) {
    // The body is given in hex because JSON strings hold text, and bytes such as 00 and ff have to
    // come through unchanged.
    server.Route("/pic.png", {{"bodyHex", "89504e470d0a1a0a00ff"}});
    const Bytes body = HttpGetBytes(server.Url("/pic.png?v=2"), HttpTimeouts());
    EXPECT_EQ(Hex(body), "89504e470d0a1a0a00ff");
    const SeenRequest seen = Only();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, server.Path("/pic.png?v=2"));
    // This request shares little with HttpFetch's: version 1.0, an agent of its own and no
    // Referer.
    EXPECT_EQ(seen.version, "HTTP/1.0");
    EXPECT_EQ(seen.Values("User-Agent"), std::vector<Text>{"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"});
    EXPECT_EQ(seen.Values("Accept"), std::vector<Text>{"*/*"});
    EXPECT_TRUE(seen.Values("Referer").empty());
}

TEST_F(HttpFetchTest, GetBytesReturnsErrorPagesAndLongBodies) {
    server.Route("/missing", {{"status", 404}, {"body", "nope"}});
    EXPECT_EQ(BytesToText(HttpGetBytes(server.Url("/missing"), HttpTimeouts())), "nope");
    const std::string big(300000, 'q');
    server.Route("/big", {{"body", big}});
    EXPECT_EQ(HttpGetBytes(server.Url("/big"), HttpTimeouts()).size(), big.size());
    server.Route("/open", {{"body", big}, {"noLength", true}});
    EXPECT_EQ(HttpGetBytes(server.Url("/open"), HttpTimeouts()).size(), big.size());
}

TEST_F(HttpFetchTest, GetBytesRefusesWhatIsNoWebAddress) {
    // The second address lacks only its scheme and would reach this very server if http were
    // assumed, so the empty request list below shows that it was refused and not just unanswered.
    for (const Text& address : {Text(), server.HostPort() + server.Path("/x"), "ftp://" + server.HostPort() + "/x"})
        EXPECT_TRUE(HttpGetBytes(address, HttpTimeouts()).empty()) << address;
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpFetchTest, DroppedConnectionGivesWhatArrived) {
    server.Route("/cut", {{"body", std::string(5000, 'c')}, {"dropAfter", 1000}});
    const Bytes body = HttpGetBytes(server.Url("/cut"), HttpTimeouts());
    // Only an upper bound: how much of the 1000 bytes is handed over before the drop is noticed is
    // left open, and an empty result passes too.
    EXPECT_LE(body.size(), 1000u);
}

}  // namespace

// The limits of a request, against a server of our own in the test process
// (on the platform's sockets, so the same under Wine): it makes bodies of any
// size without holding them and counts what it sent.
#include "support/RawHttpServer.h"

namespace {

class HttpLimitsTest : public ::testing::Test {
protected:
    // This server runs inside the test process and needs no setup from outside, so failing to
    // start is a failure here, not a skip. A fatal assertion in SetUp also keeps the test body
    // from running.
    void SetUp() override {
        ASSERT_TRUE(server.Start());
    }

    testsupport::RawHttpServer server;
};

TEST_F(HttpLimitsTest, BodiesUpToTheirCapArriveWholeAndLongerOnesFail) {
    const struct {
        const char* what;
        std::size_t cap;
        // Lambdas without captures convert to plain function pointers, which lets one loop drive
        // both fetches, each with its own cap.
        Bytes (*fetch)(const Text& url);
    } fetches[] = {
        {"page", kMaxDocumentBytes, [](const Text& url) { return HttpFetch(url); }},
        {"picture", kMaxPictureBytes, [](const Text& url) { return HttpGetBytes(url, HttpTimeouts()); }},
    };
    for (const auto& f : fetches) {
        for (const bool announced : {true, false}) {
            // The cap is inclusive: a body of exactly cap bytes arrives whole, and one byte more
            // yields nothing at all, not a body cut to the cap.
            for (const std::size_t size : {f.cap, f.cap + 1}) {
                SCOPED_TRACE(std::string(f.what) + (announced ? " with" : " without") + " a length, " +
                             std::to_string(size) + " bytes");
                testsupport::Resource resource;
                resource.generated = static_cast<std::int64_t>(size);
                resource.noLength = !announced;
                server.Set("/body", resource);
                EXPECT_EQ(f.fetch(server.Url("/body")).size(), size <= f.cap ? size : 0u);
            }
        }
    }
}

TEST_F(HttpLimitsTest, PageOverItsCapLooksLikeAnUnreachableServer) {
    testsupport::Resource resource;
    resource.generated = static_cast<std::int64_t>(kMaxDocumentBytes) + 1;
    server.Set("/page", resource);
    HttpCall call;
    call.cookies = "a=1";
    EXPECT_TRUE(HttpFetchText(server.Url("/page"), call).empty());
    // The headers had already arrived when the body passed its cap, yet they are discarded: the
    // caller sees the same 5000 spaces that stand for an empty header block. The cookies it passed
    // in stay as they were.
    EXPECT_EQ(call.responseHeaders, Text(5000, ' '));
    EXPECT_EQ(call.location, call.responseHeaders);
    EXPECT_EQ(call.cookies, "a=1");
}

// A body of gigabytes, announced or streamed without a length, is given up as
// soon as it passes the cap: the server gets to send little more than the cap
// and the socket buffers before the client hangs up.
TEST(HttpLimits, HugeBodyIsCutOffEarly) {
    // The 64-bit type has to be there before the shift: 3 << 30 is 3221225472, more than a 32-bit
    // int can hold.
    constexpr std::int64_t kHuge = std::int64_t{3} << 30;
    constexpr std::int64_t kFarBelowTheBody = std::int64_t{64} << 20;
#ifdef _WIN32
    // Wine's WinInet reads the rest of an announced body when the request
    // handle closes, to keep the connection: gigabytes from this server.
    const bool announcedCases[] = {false};
#else
    const bool announcedCases[] = {true, false};
#endif
    for (const bool announced : announcedCases) {
        SCOPED_TRACE(announced ? "announced" : "streamed");
        // A new server for each pass starts its byte count at zero, and Stop() can end it without
        // affecting the next pass.
        testsupport::RawHttpServer server;
        ASSERT_TRUE(server.Start());
        testsupport::Resource resource;
        resource.generated = kHuge;
        resource.noLength = !announced;
        server.Set("/huge", resource);
        EXPECT_TRUE(HttpFetch(server.Url("/huge")).empty());
        EXPECT_TRUE(HttpGetBytes(server.Url("/huge"), HttpTimeouts()).empty());
        server.Stop();  // waits for both answers to end: all they sent is counted
        // The count covers both fetches together, so their two caps and the socket buffers must
        // fit into these 64 MiB.
        EXPECT_LT(server.BodyBytesSent(), kFarBelowTheBody);
    }
}

// A server that keeps sending a byte now and then never lets the idle timeout
// fire; the whole request's deadline ends it, as a failure.
TEST_F(HttpLimitsTest, DrippingServerIsCutOffAtTheDeadline) {
    testsupport::Resource resource;
    resource.body = std::string(1000, 'd');
    resource.bytesPerSecond = 10;  // one byte a piece, a piece every 50 ms: 50 s in all
    server.Set("/drip", resource);
    // The third value is the deadline for the whole request. The first two are far longer than the
    // 500 it allows, so it alone can end this transfer.
    const HttpTimeouts shortDeadline{5000, 30000, 500};
    HttpCall call;
    call.timeouts = shortDeadline;
    EXPECT_TRUE(HttpFetch(server.Url("/drip"), call).empty());
    EXPECT_EQ(call.responseHeaders, Text(5000, ' '));
    EXPECT_EQ(call.outcome.failure, static_cast<int>(platform::HttpFailure::TimedOut));
    const HttpBody got = HttpGet(server.Url("/drip"), shortDeadline);
    EXPECT_TRUE(got.bytes.empty());
    EXPECT_EQ(got.outcome.failure, static_cast<int>(platform::HttpFailure::TimedOut));
    // Both were given up long before the body's end: the server never got
    // to send a whole one.
    server.Stop();
    // The sum of both fetches stays below the 1000 bytes of one body; at a byte every 50 ms, half
    // a second lets through about ten each.
    EXPECT_LT(server.BodyBytesSent(), 1000);
}

}  // namespace
