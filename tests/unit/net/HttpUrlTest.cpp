/*
 * Checks how addresses are taken apart and which of them may reach the browser. UrlHost, UrlPort
 * and UrlPath are lenient and accept an address without a scheme, while CrackUrl wants a complete
 * http or https one and reports anything else through its valid flag. BrowserAddress returns the
 * address to open, or an empty text as refusal, and the last test follows that decision through
 * OpenInBrowser to a real child process. That last part is built only outside Windows.
 */
#include <gtest/gtest.h>

#include "net/Url.h"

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

    for (const char* bad : {"", "example.com/x", "ftp://h/x", "http://", "http://h:x/", "http://h:0/", "http://h h/",
                            "file:///c:/x"})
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
        {"http://a\r\nb", ""},
        {" http://example.com", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserAddress(c.first), c.second) << c.first;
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
        // The inner scope closes the script before it is run: its text must be flushed to disk,
        // and Linux refuses to execute a file that is still open for writing.
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
    }
    ::chmod((dir / "xdg-open").c_str(), 0755);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    // A shell would split this at the space and the semicolon and run the $(id); the logged count
    // of 1 shows that it arrived whole.
    EXPECT_TRUE(OpenInBrowser("www.example.com/a b;$(id)"));
    EXPECT_FALSE(OpenInBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpenInBrowser("/usr/bin/xterm"));
    EXPECT_TRUE(OpenInBrowser("https://example.com/x"));

    ::setenv("PATH", oldPath.c_str(), 1);
    std::stringstream opened;
    opened << std::ifstream(log).rdbuf();
    EXPECT_EQ(opened.str(), "1|http://www.example.com/a b;$(id)\n1|https://example.com/x\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
#endif
