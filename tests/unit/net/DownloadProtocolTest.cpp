/*
 * Checks the text side of a download with plain strings and no connection: splitting an address,
 * building the request, reading the response head and choosing file names. The address parts feed
 * the request, and the length and range read from the head tell which bytes a response carries.
 */
#include "net/DownloadProtocol.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadProtocol, AddressForm) {
    struct Case {
        const char* url;
        bool valid;
        bool ftp;
        bool tls;
        const char* hostPort;
        int port;
        const char* path;
    };
    // Without a port in the address the scheme supplies it: 80, 443 or 21. hostPort keeps the case
    // and port as written. A path is required, even if only a slash, and ports run from 1 to
    // 65535. Blanks and line ends are refused because they would break up the request line.
    const Case cases[] = {
        {"http://a.example/f.zip", true, false, false, "a.example", 80, "/f.zip"},
        {"HTTP://A.example:8080/x/y?z=1", true, false, false, "A.example:8080", 8080, "/x/y?z=1"},
        {"http://h/", true, false, false, "h", 80, "/"},
        {"ftp://files.example/a.zip", true, true, false, "files.example", 21, "/a.zip"},
        {"https://a.example/f.zip", true, false, true, "a.example", 443, "/f.zip"},
        {"HTTPS://a.example:8443/f", true, false, true, "a.example:8443", 8443, "/f"},
        {"https://a.example", false, false, false, "", 0, ""},
        {"httpss://a.example/f", false, false, false, "", 0, ""},
        {"http://a.example", false, false, false, "", 0, ""},
        {"http:///f.zip", false, false, false, "", 0, ""},
        {"http://a.example:0/f", false, false, false, "", 0, ""},
        {"http://a.example:65536/f", false, false, false, "", 0, ""},
        {"http://a.example:8x/f", false, false, false, "", 0, ""},
        {"http://a.example/f zip", false, false, false, "", 0, ""},
        {"http://a.example/f\r\nX: y", false, false, false, "", 0, ""},
        {" http://a.example/f", false, false, false, "", 0, ""},
        {"", false, false, false, "", 0, ""},
        {"a.example/f.zip", false, false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        const DownloadAddress a = ParseDownloadAddress(c.url);
        EXPECT_EQ(a.valid, c.valid) << c.url;
        // For refused addresses only valid is compared, so the blanks and zeros in those rows
        // promise nothing about the other fields.
        if (!c.valid) continue;
        EXPECT_EQ(a.ftp, c.ftp) << c.url;
        EXPECT_EQ(a.tls, c.tls) << c.url;
        EXPECT_EQ(a.hostPort, c.hostPort) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.path, c.path) << c.url;
    }
}

TEST(DownloadProtocol, RequestLinesByteForByte) {
    // A start of 0 asks for the whole file and sends no Range line.
    EXPECT_EQ(BuildDownloadRequest("/d/f.zip", "h.example:81", "http://h.example:81/d", 0),
              "GET /d/f.zip HTTP/1.1\r\n"
              "Host: h.example:81\r\n"
              "Accept: */*\r\n"
              "Referer: http://h.example:81/d\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
              "Pragma: no-cache\r\n"
              "Cache-Control: no-cache\r\n"
              "Connection: close\r\n"
              "\r\n");
    const Text ranged = BuildDownloadRequest("/f", "h", "r", 123456);
    EXPECT_NE(ranged.find("Windows 98)\r\nRange: bytes=123456-\r\nPragma: no-cache\r\n"), Text::npos);
    EXPECT_EQ(DefaultReferer("http://h.example/d/e/f.zip"), "http://h.example/d/e");
    EXPECT_EQ(DefaultReferer("http://h.example/f.zip"), "http://h.example");
}

TEST(DownloadProtocol, ResponseHead) {
    // Header names match in any case, extra blanks before a value are skipped, and the last line
    // needs no line end.
    ResponseHead h = ParseResponseHead(
        "HTTP/1.1 206 Partial Content\r\ncontent-range:  bytes 100-199/200\r\nCONTENT-LENGTH: 100\r\nX: y");
    ASSERT_TRUE(h.valid);
    EXPECT_EQ(h.status, 206);
    EXPECT_EQ(h.contentLength, 100);
    ASSERT_TRUE(h.hasRange);
    EXPECT_EQ(h.rangeStart, 100);
    EXPECT_EQ(h.rangeEnd, 199);
    EXPECT_EQ(h.rangeTotal, 200);

    h = ParseResponseHead("HTTP/1.0 302 Found\r\nLocation: http://x/y\r\n");
    EXPECT_EQ(h.status, 302);
    EXPECT_EQ(h.location, "http://x/y");
    EXPECT_EQ(h.contentLength, -1);

    // Lengths that cannot be trusted are not lengths.
    for (const char* bad : {"-5", "12a", "", "99999999999999999999"})
        EXPECT_EQ(ParseResponseHead(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + bad).contentLength, -1) << bad;
    // Range ends are inclusive, so 0-10 needs at least 11 bytes and cannot fit a total of 10. The
    // others end before they start, give no positions, or use another unit.
    for (const char* bad : {"bytes 5-4/10", "bytes 0-10/10", "bytes */10", "items 0-1/2"})
        EXPECT_FALSE(ParseResponseHead(std::string("HTTP/1.1 206 OK\r\nContent-Range: ") + bad).hasRange) << bad;
    for (const char* bad : {"", "garbage", "HTTP/1.1 OK", "ICY 200 OK"}) EXPECT_FALSE(ParseResponseHead(bad).valid);
}

TEST(DownloadProtocol, FileNames) {
    // The query goes first; otherwise the slash in x=1/2 would make the name "2".
    EXPECT_EQ(FileNameFromPath("/a/b/skin.zip?x=1/2"), "skin.zip");
    EXPECT_EQ(FileNameFromPath("/"), "index.html");
    EXPECT_EQ(FileNameFromPath("/a/.."), "index.html");
    EXPECT_EQ(FileNameFromPath("/a\\..\\b:c"), "a_.._b_c");
    EXPECT_EQ(CounterName("C:\\g\\sj.edb", 1), "C:\\g\\sj(1).edb");
    // Only a dot in the file name counts as the start of an extension, so the one in the folder
    // g.d is passed over.
    EXPECT_EQ(CounterName("C:\\g.d\\noext", 99), "C:\\g.d\\noext(99)");
    EXPECT_EQ(CounterName("C:\\g\\a.b.zip", 2), "C:\\g\\a.b(2).zip");
}

}  // namespace
