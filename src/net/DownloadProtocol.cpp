/*
 * Turns addresses, response heads and save paths into checked values and builds the request text,
 * with no I/O and no state kept between calls. The address parser yields the host and path that
 * BuildDownloadRequest needs, and ParseResponseHead reads the server's answer to that request.
 * Both parsers set `valid` as their last step, so a refused result may be half filled and its
 * other fields must not be used.
 */
#include "net/DownloadProtocol.h"

#include <algorithm>

namespace {

// Lowers `text` but not `prefix`, so the prefix must be given in lower case or it can never match.
bool StartsWithNoCase(const Text& text, const Text& prefix) {
    return text.size() >= prefix.size() && ToLowerAscii(text.substr(0, prefix.size())) == prefix;
}

// Decimal digits only, no sign, no overflow; -1 otherwise.
std::int64_t Decimal(const Text& text) {
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the loop cannot overflow;
    // leading zeros count toward the eighteen.
    if (text.empty() || text.size() > 18) return -1;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

Text TrimBlank(const Text& text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
    return text.substr(b, e - b);
}

// "bytes a-b/c" with a <= b < c.
bool ReadContentRange(const Text& value, ResponseHead& head) {
    if (!StartsWithNoCase(value, "bytes ")) return false;
    const Text rangeText = TrimBlank(value.substr(6));
    const std::size_t dash = rangeText.find('-');
    const std::size_t slash = rangeText.find('/');
    if (dash == Text::npos || slash == Text::npos || slash < dash) return false;
    const std::int64_t a = Decimal(rangeText.substr(0, dash));
    const std::int64_t b = Decimal(rangeText.substr(dash + 1, slash - dash - 1));
    const std::int64_t c = Decimal(rangeText.substr(slash + 1));
    if (a < 0 || b < a || c <= b) return false;
    head.hasRange = true;
    head.rangeStart = a;
    head.rangeEnd = b;
    head.rangeTotal = c;
    return true;
}

}  // namespace

DownloadAddress ParseDownloadAddress(const Text& url) {
    DownloadAddress address;
    std::size_t rest = 0;
    if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        rest = 8;
        address.tls = true;
        address.port = 443;
    } else if (StartsWithNoCase(url, "ftp://")) {
        rest = 6;
        address.ftp = true;
        address.port = 21;
    } else {
        return address;
    }
    const std::size_t slash = url.find('/', rest);
    if (slash == Text::npos) return address;
    address.hostPort = url.substr(rest, slash - rest);
    address.path = url.substr(slash);
    const std::size_t colon = address.hostPort.find(':');
    address.host = address.hostPort.substr(0, colon);
    if (address.host.empty()) return address;
    for (unsigned char c : address.host)
        if (c <= ' ' || c >= 0x7F || c == '?' || c == '#' || c == '@') return address;
    // Unsigned, because bytes from 0x80 up would be negative as signed char and fall under the `<
    // ' '` test; double-byte names in a path must pass.
    for (unsigned char c : address.path)
        if (c < ' ' || c == 0x7F || c == ' ') return address;  // would break the request line
    if (colon != Text::npos) {
        // An empty port, as in "host:/x", makes Decimal return -1 and is refused too.
        const std::int64_t port = Decimal(address.hostPort.substr(colon + 1));
        if (port < 1 || port > 65535) return address;
        address.port = static_cast<int>(port);
    }
    address.valid = true;
    return address;
}

Text DefaultReferer(const Text& url) {
    const std::size_t slash = url.rfind('/');
    return slash == Text::npos ? url : url.substr(0, slash);
}

Text BuildDownloadRequest(const Text& target, const Text& hostPort, const Text& referer, std::int64_t start) {
    Text request = "GET " + target + " HTTP/1.1\r\n";
    request += "Host: " + hostPort + "\r\n";
    request += "Accept: */*\r\n";
    request += "Referer: " + referer + "\r\n";
    request += "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n";
    // The range is left open at its end, so the server is asked for everything up to the end of
    // the file; where to stop is up to the reader.
    if (start > 0) request += "Range: bytes=" + std::to_string(start) + "-\r\n";
    request += "Pragma: no-cache\r\n";
    request += "Cache-Control: no-cache\r\n";
    request += "Connection: close\r\n";
    request += "\r\n";
    return request;
}

ResponseHead ParseResponseHead(const Text& head) {
    ResponseHead result;
    std::size_t lineEnd = head.find('\n');
    const Text statusLine = TrimBlank(head.substr(0, lineEnd));
    // "HTTP/1.1 200" is exactly 12 characters, so a status line without a reason phrase passes.
    if (!StartsWithNoCase(statusLine, "http/") || statusLine.size() < 12) return result;
    const std::size_t space = statusLine.find(' ');
    if (space == Text::npos || space + 4 > statusLine.size()) return result;
    const std::int64_t status = Decimal(statusLine.substr(space + 1, 3));
    // Covers Decimal's -1 as well as codes such as "099".
    if (status < 100) return result;
    result.status = static_cast<int>(status);
    // A last line without '\n' is still read: lineEnd becomes npos there and ends the loop after
    // that pass. When a header repeats, the later one overwrites the earlier, except that an
    // unreadable Content-Range leaves the earlier values.
    while (lineEnd != Text::npos) {
        const std::size_t begin = lineEnd + 1;
        lineEnd = head.find('\n', begin);
        const Text line = head.substr(begin, lineEnd == Text::npos ? Text::npos : lineEnd - begin);
        const std::size_t colon = line.find(':');
        if (colon == Text::npos) continue;
        const Text name = ToLowerAscii(TrimBlank(line.substr(0, colon)));
        const Text value = TrimBlank(line.substr(colon + 1));
        if (name == "content-length") {
            result.contentLength = Decimal(value);
        } else if (name == "content-range") {
            ReadContentRange(value, result);
        } else if (name == "location") {
            result.location = value;
        }
    }
    result.valid = true;
    return result;
}

Text FileNameFromPath(const Text& path) {
    // The query goes first, since it may hold a slash: "/a/b.zip?from=/c" gives "b.zip", not "c".
    Text name = path.substr(0, path.find('?'));
    const std::size_t slash = name.rfind('/');
    if (slash != Text::npos) name = name.substr(slash + 1);
    // A name from the network must not climb out of the folder or name a device path.
    for (char& c : name)
        if (c == '\\' || c == ':' || c == '*' || c == '"' || c == '<' || c == '>' || c == '|') c = '_';
    if (name.empty() || name == "." || name == "..") name = "index.html";
    return name;
}

Text CounterName(const Text& savePath, int n) {
    // 0x5C can be the second byte of a double-byte character: search by characters.
    const int slash = std::max(FindTextReverse(savePath, "\\"), FindTextReverse(savePath, "/"));
    const std::size_t nameStart = slash < 1 ? 0 : static_cast<std::size_t>(slash);
    std::size_t dot = savePath.rfind('.');
    // A dot before the file name belongs to a folder: "v1.2\data" becomes "v1.2\data(1)", not
    // "v1(1).2\data".
    if (dot == Text::npos || dot < nameStart) dot = savePath.size();
    return savePath.substr(0, dot) + "(" + std::to_string(n) + ")" + savePath.substr(dot);
}
