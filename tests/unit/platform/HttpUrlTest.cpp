#include <gtest/gtest.h>

#include "base/Url.h"
#include "platform/Browser.h"
#include "platform/CodePage.h"

namespace {

struct UrlCase {
    const char* url;
    const char* host;
    const char* hostWithPort;
    int port;
    const char* path;
};

TEST(HttpUrl, SplitsHostPortAndPath) {
    const UrlCase cases[] = {
        {"HTTPS://Host:8443/A?b=C", "host", "host:8443", 8443, "/A?b=C"},
        {"example.com/Path/X", "example.com", "example.com", 80, "/Path/X"},
        {"http://example.com", "example.com", "example.com", 80, "/"},
        {"https://Example.com", "example.com", "example.com", 443, "/"},
        {"http://a.b:81", "a.b", "a.b:81", 81, "/"},
        {"HTTP://Share.Example/s/AbC", "share.example", "share.example", 80, "/s/AbC"},
        // A port that is no port connects nowhere rather than somewhere else.
        {"http://h:99999/x", "h", "h:99999", 0, "/x"},
        // A host that also occurs in the scheme.
        {"http://tp/Y", "tp", "tp", 80, "/Y"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort);
        EXPECT_EQ(UrlPort(c.url), c.port);
        EXPECT_EQ(UrlPath(c.url), c.path);
    }
}

// The maker's and the cloud service's hosts in x.ini: bare, plain HTTP as
// ever, or with their scheme.
TEST(HttpUrl, ServiceAddressesFollowTheSchemeOfTheSetting) {
    const struct {
        const char* host;
        const char* address;
    } cases[] = {
        {"maker.example", "http://maker.example/tongji/"},
        {"maker.example:8080", "http://maker.example:8080/tongji/"},
        {"https://maker.example", "https://maker.example/tongji/"},
        {"HTTPS://maker.example:8443/", "HTTPS://maker.example:8443/tongji/"},
        {"http://maker.example", "http://maker.example/tongji/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ServiceAddress(c.host, "/tongji/"), c.address) << c.host;
        const UrlParts parts = CrackUrl(ServiceAddress(c.host, "/x"));
        EXPECT_TRUE(parts.valid) << c.host;
        EXPECT_EQ(parts.secure,
                  Text(c.address).compare(0, 5, "https") == 0 || Text(c.address).compare(0, 5, "HTTPS") == 0)
            << c.host;
    }
}

// What the log, the diagnostics and messages show of an address: never its
// credentials, query or fragment; the rest as it was written.
TEST(HttpUrl, RedactedAddressKeepsNoCredentialsQueryOrFragment) {
    const struct {
        const char* address;
        const char* shown;
        bool userInfo;
    } cases[] = {
        {"https://cdn.example/real.zip?token=SECRET&sig=X", "https://cdn.example/real.zip", false},
        {"http://share.example/s/abc#pwd=1234", "http://share.example/s/abc", false},
        {"http://share.example/s/abc?pwd=1234#x", "http://share.example/s/abc", false},
        {"http://admin:hunter2@127.0.0.1:8080/x", "http://127.0.0.1:8080/x", true},
        {"HTTPS://user@Host.Example", "HTTPS://Host.Example", true},
        // Host settings have no scheme.
        {"admin:hunter2@127.0.0.1:8080", "127.0.0.1:8080", true},
        {"127.0.0.1:8080/base?key=1", "127.0.0.1:8080/base", false},
        // The last '@' of the host part ends the credentials, as clients read them.
        {"http://a@b:c@host/", "http://host/", true},
        // An '@' after the host part, or in the query, is no user information.
        {"http://host/s/a@b.zip", "http://host/s/a@b.zip", false},
        {"http://host?next=u@evil", "http://host", false},
        {"http://host#u@evil", "http://host", false},
        // Other schemes are shown alike; a text that is no address stays.
        {"gopher://u:p@h.example/a?b", "gopher://h.example/a", true},
        {"s1", "s1", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RedactedAddress(c.address), c.shown) << c.address;
        EXPECT_EQ(HasUserInfo(c.address), c.userInfo) << c.address;
    }
}

TEST(HttpUrl, CracksAbsoluteAddressesOnly) {
    const UrlParts full = CrackUrl("https://User:Pw@Pics.Example:8080/a/b.png?x=1#top");
    ASSERT_TRUE(full.valid);
    EXPECT_TRUE(full.secure);
    EXPECT_EQ(full.host, "pics.example");
    EXPECT_EQ(full.port, 8080);
    EXPECT_EQ(full.user, "User");
    EXPECT_EQ(full.password, "Pw");
    EXPECT_EQ(full.path, "/a/b.png?x=1");

    const UrlParts bare = CrackUrl("http://h?q");
    ASSERT_TRUE(bare.valid);
    EXPECT_EQ(bare.port, 80);
    EXPECT_EQ(bare.path, "/?q");

    for (const char* bad :
         {"", "example.com/x", "ftp://h/x", "http://", "http://h:x/", "http://h:0/", "http://h h/", "file:///c:/x"})
        EXPECT_FALSE(CrackUrl(bad).valid) << bad;
}

TEST(HttpUrl, BrowserOpensOnlyWebAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.com/a", "http://example.com/a"},
        {"HTTPS://example.com", "HTTPS://example.com"},
        {"www.example.com/product", "http://www.example.com/product"},
        {"example.com:8080/x", "http://example.com:8080/x"},
        {"", ""},
        {"C:\\Windows\\system32\\calc.exe", ""},
        {"c:/x", ""},
        {"\\\\server\\share\\x.exe", ""},
        {"/etc/passwd", ""},
        {"..\\x.bat", ""},
        {"file:///c:/x", ""},
        {"mailto:a@b.c", ""},
        {"javascript:alert(1)", ""},
        {"ms-settings:", ""},
        {" http://example.com", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserAddress(c.first), c.second) << c.first;
}

// What could end the address on a command line, or is no URL character, is
// percent-encoded; reserved characters and existing escapes are left alone.
TEST(HttpUrl, BrowserAddressIsPercentEncoded) {
    const std::pair<Text, const char*> cases[] = {
        {"http://example.com/a b", "http://example.com/a%20b"},
        {"http://example.com/\"\" --kiosk \"x", "http://example.com/%22%22%20--kiosk%20%22x"},
        {"http://a\r\nb\x01\x7F", "http://a%0D%0Ab%01%7F"},
        {"http://h/<script>`x`", "http://h/%3Cscript%3E%60x%60"},
        {"http://h/%41%2f%zz%4", "http://h/%41%2f%25zz%254"},
        {"http://h/100%", "http://h/100%25"},
        {"https://h:8080/p;q=1?a=b&c=d,e+f#top", "https://h:8080/p;q=1?a=b&c=d,e+f#top"},
        {"http://h/~u/'x'!*()$@[]", "http://h/~u/'x'!*()$@[]"},
        // Code page 936 goes out as UTF-8.
        {Gbk("http://h/皮肤 1.zip"), "http://h/%E7%9A%AE%E8%82%A4%201.zip"},
        {Gbk("蔓果.example/€"), "http://%E8%94%93%E6%9E%9C.example/%E2%82%AC"},
        {"www.example.com/a b", "http://www.example.com/a%20b"},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserAddress(c.first), c.second) << c.first;
}

TEST(HttpUrl, WebViewShowsOnlyTheMakersPages) {
    const Text page = "http://maker.example/tongji/";
    const std::pair<const char*, bool> cases[] = {
        {"http://maker.example/tongji/", true},
        {"http://MAKER.example/other?x=1#y", true},
        {"https://maker.example/secure", true},
        {"http://maker.example:80/x", true},
        {"http://maker.example:8080/x", false},
        {"http://evil.example/", false},
        {"http://maker.example.evil.example/", false},
        {"http://evil.example/maker.example/", false},
        {"http://maker.example@evil.example/", false},
        {"http://user:pw@maker.example/", false},
        {"ftp://maker.example/", false},
        {"file:///c:/windows/", false},
        {"javascript:alert(1)", false},
        {"about:blank", false},
        {"res://ieframe.dll/navcancl.htm", false},
        {"maker.example/x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(WebViewMayShow(c.first, page), c.second) << c.first;

    // A page on a port of its own: that port only.
    EXPECT_TRUE(WebViewMayShow("http://127.0.0.1:8123/a", "http://127.0.0.1:8123/tongji/"));
    EXPECT_FALSE(WebViewMayShow("http://127.0.0.1/a", "http://127.0.0.1:8123/tongji/"));
    EXPECT_FALSE(WebViewMayShow("https://127.0.0.1/a", "http://127.0.0.1:8123/tongji/"));
    // No page, no pages.
    EXPECT_FALSE(WebViewMayShow("http://maker.example/", ""));
}

}  // namespace

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Browser.h"

namespace {

// A stand-in xdg-open early on PATH writes down the address it was given.
TEST(HttpUrl, BrowserReceivesTheCheckedAddressAsOneArgument) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("browser-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path log = dir / "opened";
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
    }
    ::chmod((dir / "xdg-open").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    EXPECT_TRUE(OpenInBrowser("www.example.com/a b;$(id)\""));
    EXPECT_FALSE(OpenInBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpenInBrowser("/usr/bin/xterm"));
    EXPECT_TRUE(OpenInBrowser("https://example.com/x"));

    ::setenv("PATH", oldPath.c_str(), 1);
    std::stringstream opened;
    opened << std::ifstream(log).rdbuf();
    EXPECT_EQ(opened.str(), "1|http://www.example.com/a%20b;$(id)%22\n1|https://example.com/x\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
#endif
