// The share-link resolver against the loopback server playing the share page
// and the outlink endpoint.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>

#include "platform/CodePage.h"
#include "skins/ShareLink.h"
#include "support/HttpTestServer.h"

namespace {

using nlohmann::json;

// The path is kept apart from the query because the server's route is registered by path alone,
// while the request target recorded for the POST carries both.
const char* const kOutlinkPath = "/newcgi/outlink.fcg";
const char* const kOutlinkQuery = "?cmd=12023&g_tk=5381&wx_tk=5381&callback=X_POST&_=1a14a3e9j";

// A share page as the service writes it (UTF-8), with the values to cut.
std::string Page(const std::string& shareName, bool withAppId = true, bool withFileId = true) {
    std::string page = "<html><script>var x = 1;";
    if (withAppId) page += "window.APPID = 30013;";
    // shareName goes in raw, without JSON escaping, so a backslash or line break in a test's name
    // reaches the resolver as that very byte.
    page += R"(var data = {"share_key":"sk9","pdir_key":"pd1","share_name":")" + shareName + R"(",)";
    if (withFileId) page += R"("file_id":"f-77",)";
    page += R"("x":1};</script></html>)";
    return page;
}

// Each test routes a share page and usually an outlink reply, resolves the page's address, then
// checks both the result and the requests the server saw. GoogleTest builds a new fixture per
// test, so the request list starts empty and its indexes can be relied on: 0 is the page's GET, 1
// the outlink POST.
class ShareLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test goes on without a
        // server.
        if (!server.Ready()) GTEST_SKIP() << "no loopback server (SKINHELPER_TEST_SERVER_PORTS)";
    }
    // The outlink endpoint lives under this test's prefix: the API host is
    // "127.0.0.1:PORT/tNNN", which puts the fixed path behind it.
    Text ApiHost() const { return server.HostPort() + server.Path(""); }
    void Reply(const std::string& body) { server.Route(kOutlinkPath, {{"method", "POST"}, {"body", body}}); }

    TestServer server;
};

TEST(ShareLinkTemplate, IsTheServicesRequestByteForByte) {
    const Text kTemplate =
        R"({"req_header":{"cmd":12023,"appid":[APPID],"version":2,"major_version":2},"req_body":{"ReqMsg_body":)"
        R"({"weiyun.WeiyunSharePartDownloadMsgReq_body":{"share_key":"[share_key]","pwd":"","pack_name":)"
        R"("[share_name]","pdir_key":"[pdir_key]","file_list":[{"file_id":"[file_id]","pdir_key":"[pdir_key]"}]}}}})";
    EXPECT_EQ(kTemplate.size(), 297u);
    // Each value is its own placeholder, so filling changes nothing and the bare template comes
    // back. SharePage takes the pdir_key first, although the body starts with the share_key.
    EXPECT_EQ(OutlinkBody(SharePage{"[pdir_key]", "[share_key]", "[share_name]", "[file_id]", "[APPID]"}),
              "data=" + kTemplate);
    // Filled in order: a value holding a later placeholder is filled again.
    EXPECT_EQ(OutlinkBody(SharePage{"P", "S", "N[file_id]", "F", "7"}),
              R"(data={"req_header":{"cmd":12023,"appid":7,"version":2,"major_version":2},"req_body":{"ReqMsg_body":)"
              R"({"weiyun.WeiyunSharePartDownloadMsgReq_body":{"share_key":"S","pwd":"","pack_name":"NF",)"
              R"("pdir_key":"P","file_list":[{"file_id":"F","pdir_key":"P"}]}}}})");
}

TEST_F(ShareLinkTest, ResolvesAndPostsTheFilledTemplate) {
    server.Route("/s/abc", {{"body", Page("皮肤 包.zip")}});
    // The JSON is wrapped in the callback named in the query, so the address has to be found
    // inside text that is not plain JSON. Other tests reply without the wrapper.
    Reply(R"(X_POST({"rsp":{"download_url": "http://dl.example/f?k=1","cookie_name":"FTN5K"}}))");
    const Text link = server.Url("/s/abc");
    const ShareLinkResult result = ResolveShareLink(link, ApiHost(), HttpTimeouts());
    EXPECT_EQ(result.address, "http://dl.example/f?k=1");
    EXPECT_EQ(result.archiveName, Gbk("皮肤 包.zip"));

    const std::vector<SeenRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].Values("Referer"), std::vector<Text>{link});
    EXPECT_TRUE(seen[0].Values("Cookie").empty());

    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].target, server.Path(kOutlinkPath) + kOutlinkQuery);
    // The POST names its own address as Referer, not the share page's.
    const Text outlink = "http://" + ApiHost() + kOutlinkPath + kOutlinkQuery;
    EXPECT_EQ(seen[1].Values("Referer"), std::vector<Text>{outlink});
    EXPECT_EQ(seen[1].Values("Content-Type"), std::vector<Text>{"application/x-www-form-urlencoded"});
    const Text expected =
        R"(data={"req_header":{"cmd":12023,"appid":30013,"version":2,"major_version":2},"req_body":{"ReqMsg_body":)"
        R"({"weiyun.WeiyunSharePartDownloadMsgReq_body":{"share_key":"sk9","pwd":"","pack_name":")" +
        Gbk("皮肤 包.zip") + R"(","pdir_key":"pd1","file_list":[{"file_id":"f-77","pdir_key":"pd1"}]}}}})";
    // Code-page-936 bytes on the wire: 皮 is C6 A4.
    EXPECT_NE(Hex(seen[1].body).find("c6a4"), Text::npos);
    // Compared as hex so that a mismatch in the code-page-936 bytes stays legible in the failure
    // message.
    EXPECT_EQ(Hex(seen[1].body), Hex(expected));
}

TEST_F(ShareLinkTest, PageWithoutAppIdStillPosts) {
    server.Route("/s/noid", {{"body", Page("a.zip", false)}});
    Reply(R"({"download_url": "http://dl/a"})");
    EXPECT_EQ(ResolveShareLink(server.Url("/s/noid"), ApiHost(), HttpTimeouts()).address, "http://dl/a");
    const std::vector<SeenRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // Without an id the placeholder is filled with nothing, leaving "appid":, in the body. 41 is
    // the length of the compared prefix, up to and including that comma.
    EXPECT_EQ(BytesToText(seen[1].body).compare(0, 41, R"(data={"req_header":{"cmd":12023,"appid":,)"), 0);
}

TEST_F(ShareLinkTest, KeysMatchInAnyLetterCase) {
    std::string page = Page("b.zip");
    for (const char* key : {"pdir_key", "share_key", "file_id"}) {
        // The first match is the key itself, since no earlier text in the page contains it; the
        // values keep their letter case.
        const std::size_t at = page.find(key);
        for (std::size_t i = at; i < at + std::strlen(key); ++i) page[i] = static_cast<char>(std::toupper(page[i]));
    }
    server.Route("/s/upper", {{"body", page}});
    Reply(R"({"download_url": "http://dl/b"})");
    const ShareLinkResult result = ResolveShareLink(server.Url("/s/upper"), ApiHost(), HttpTimeouts());
    EXPECT_EQ(result.address, "http://dl/b");
    EXPECT_EQ(result.archiveName, "b.zip");
}

TEST_F(ShareLinkTest, TheEuroSignIsOneByteAndKeepsItsClosingQuote) {
    // The page's € is the single byte 0x80 once converted; the quote after it
    // ends the name, and the next value is still cut whole.
    server.Route("/s/euro", {{"body", R"({"pdir_key":"p","share_key":"s","share_name":"abc€","file_id":"f"})"}});
    Reply(R"({"download_url": "http://dl/euro"})");
    const ShareLinkResult result = ResolveShareLink(server.Url("/s/euro"), ApiHost(), HttpTimeouts());
    EXPECT_EQ(result.address, "http://dl/euro");
    EXPECT_EQ(result.archiveName, "abc\x80");
    // at(1) throws when no POST was sent, which fails the test instead of reading past the list.
    const Bytes sent = server.Requests().at(1).body;
    const Text body(sent.begin(), sent.end());
    // Raw literals don't process escapes, so the 0x80 byte stands in an ordinary literal between
    // two raw ones.
    EXPECT_NE(body.find(R"("pack_name":"abc)"
                        "\x80"
                        R"(","pdir_key":"p")"),
              Text::npos)
        << body;
    EXPECT_NE(body.find(R"("file_id":"f")"), Text::npos) << body;
}

TEST_F(ShareLinkTest, PageWithoutARequiredValueFailsWithoutPosting) {
    server.Route("/s/nofile", {{"body", Page("c.zip", true, false)}});
    // A usable reply is ready, so a POST sent by mistake would show up as an address as well as in
    // the request count.
    Reply(R"({"download_url": "http://dl/c"})");
    const ShareLinkResult result = ResolveShareLink(server.Url("/s/nofile"), ApiHost(), HttpTimeouts());
    // The failure text is returned in the address field, so a non-empty address alone does not
    // mean success.
    EXPECT_EQ(result.address, ShareLinkFailureText());
    EXPECT_EQ(result.address, Gbk("分享地址无效或本解析已经失效"));
    EXPECT_EQ(result.archiveName, "");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ShareLinkTest, ReplyWithoutTheSpacedKeyGivesEmptyButNamesTheArchive) {
    server.Route("/s/d", {{"body", Page("d.zip")}});
    // There is no space after the colon here, unlike the other replies, and the key is matched
    // with that space. The address is then empty rather than the failure text, and the name
    // already cut from the page is kept.
    Reply(R"({"download_url":"http://dl/d"})");
    const ShareLinkResult result = ResolveShareLink(server.Url("/s/d"), ApiHost(), HttpTimeouts());
    EXPECT_EQ(result.address, "");
    EXPECT_EQ(result.archiveName, "d.zip");
}

TEST_F(ShareLinkTest, NoApiHostMakesNoSecondRequest) {
    server.Route("/s/e", {{"body", Page("e.zip")}});
    // An empty API host ends the same way as an unrecognised reply: empty address, archive name
    // kept.
    const ShareLinkResult result = ResolveShareLink(server.Url("/s/e"), Text(), HttpTimeouts());
    EXPECT_EQ(result.address, "");
    EXPECT_EQ(result.archiveName, "e.zip");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ShareLinkTest, NamesThatAreNoPlainFileAreRefused) {
    Reply(R"({"download_url": "http://dl/x"})");
    // Besides separators, a drive prefix and a line break, the list holds names Windows maps
    // elsewhere: nul.zip is a device, trailing dots and spaces are dropped, and CLIENT~1.TXT can
    // be the short name of ClientZips.txt. In the last two, a scan taking the euro's 0x80 for a
    // lead byte would swallow the separator after it.
    const char* names[] = {"..\\..\\evil.zip",    "../evil.zip", "a/b.zip",         "C:evil.zip",
                           "x.zip\r\nSystem.zip", "nul.zip",     "ClientZips.txt.", "Aatrox.zip ",
                           "CLIENT~1.TXT",        "€/x.zip",     "€\\x.zip"};
    int n = 0;
    for (const char* name : names) {
        // Each name gets its own path, /s/bad1 to /s/bad11, so no page replaces another.
        const Text path = "/s/bad" + std::to_string(++n);
        server.Route(path, {{"body", Page(name)}});
        const ShareLinkResult result = ResolveShareLink(server.Url(path), ApiHost(), HttpTimeouts());
        EXPECT_EQ(result.address, ShareLinkFailureText()) << name;
        EXPECT_EQ(result.archiveName, "") << name;
    }
    EXPECT_EQ(server.Requests().size(), std::size(names));  // pages only, no POST
}

}  // namespace
