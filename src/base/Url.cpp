/*
 * Takes request addresses apart in two ways. UrlHost, UrlPort and UrlPath accept an address
 * without a scheme and find their part by text search with 1-based positions; CrackUrl demands
 * http or https, works with 0-based offsets and reports failure through `valid`. WebViewMayShow
 * decides on two cracked addresses, while RedactedAddress and HasUserInfo share the helpers that
 * locate user information.
 */
#include "base/Url.h"

#include <algorithm>

#include "base/TextHelpers.h"

namespace {

// Where the host part of `address` begins: after "scheme://", or at once
// when the address has no scheme.
std::size_t AuthorityStart(const Text& address) {
    const std::size_t separator = address.find("://");
    if (separator == Text::npos || separator == 0) return 0;
    for (std::size_t i = 0; i < separator; ++i) {
        const char c = address[i];
        const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '+' || c == '-' || c == '.';
        if (!schemeChar) return 0;
    }
    return separator + 3;
}

// The length of the user information (with its '@') at `start`; 0 for none.
// The host part ends at the first '/', '?' or '#'; its last '@' ends the
// user information, as the clients read it.
std::size_t UserInfoLength(const Text& address, std::size_t start) {
    const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    // The search runs backwards from the end of the host part, so an '@' in the path or query does
    // not count. For "u:p@h/x" `end` is 5 and `at` is 3, which gives a length of 4.
    const std::size_t at = end > start ? address.rfind('@', end - 1) : Text::npos;
    return at == Text::npos || at < start ? 0 : at + 1 - start;
}

}  // namespace

Text UrlHost(const Text& url, bool keepPort) {
    Text work = ToLowerAscii(url);
    if (work.empty() || work.back() != '/') work += "/";
    Text marker = "https://";
    if (FindText(work, marker) != 1) {
        marker = "http://";
        if (FindText(work, marker) == -1) work = marker + work;
    }
    Text host = ExtractBetween(work, marker, "/", 1, true);
    if (!keepPort) {
        const int colon = FindText(host, ":");
        if (colon != -1) host = LeftText(host, colon - 1);
    }
    return host;
}

Text ServiceAddress(const Text& host, const Text& path) {
    const Text lower = ToLowerAscii(host);
    Text address =
        lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0 ? host : "http://" + host;
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address + path;
}

bool UrlIsHttps(const Text& url) {
    return ToLowerAscii(LeftText(url, 5)) == "https";
}

int UrlPort(const Text& url) {
    const Text host = UrlHost(url, true);
    const int colon = FindTextReverse(host, ":");
    if (colon != -1) {
        // A port outside 0..65535 is no port: the connection then fails
        // instead of reaching a port the address did not name.
        const std::int64_t port = TextToInteger(MidText(host, colon + 1, static_cast<int>(host.size()) - colon));
        // A port text without digits, as in "h:", reads as 0 and so gives 0 as well, not the
        // default port.
        return port >= 0 && port <= 65535 ? static_cast<int>(port) : 0;
    }
    return UrlIsHttps(url) ? 443 : 80;
}

Text UrlPath(const Text& url) {
    const Text host = UrlHost(url);
    // Search after the scheme: a host such as "h" or "tp" also occurs in "http".
    const int scheme = FindText(url, "://");
    const int at = FindText(url, host, scheme == -1 ? 1 : scheme + 3, true);
    if (at == -1) return "/";
    const int slash = FindText(url, "/", at + static_cast<int>(host.size()));
    if (slash == -1) return "/";
    return MidText(url, slash, static_cast<int>(url.size()) - slash + 1);
}

bool WebViewMayShow(const Text& address, const Text& page) {
    const UrlParts target = CrackUrl(address);
    const UrlParts home = CrackUrl(page);
    if (!target.valid || !home.valid || target.host != home.host) return false;
    if (!target.user.empty() || !target.password.empty()) return false;
    auto standardPort = [](const UrlParts& parts) { return parts.port == (parts.secure ? 443 : 80); };
    return target.port == home.port || (standardPort(target) && standardPort(home));
}

// `valid` is set only at the very end. An early return may leave the port, path or credentials
// filled in, so check `valid` before using any other field.
UrlParts CrackUrl(const Text& url) {
    UrlParts parts;
    const Text lower = ToLowerAscii(url);
    std::size_t rest;
    if (lower.compare(0, 7, "http://") == 0) {
        rest = 7;
    } else if (lower.compare(0, 8, "https://") == 0) {
        rest = 8;
        parts.secure = true;
        parts.port = 443;
    } else {
        return parts;
    }
    const std::size_t slash = url.find_first_of("/?#", rest);
    Text authority = url.substr(rest, slash == Text::npos ? Text::npos : slash - rest);
    if (slash != Text::npos) parts.path = url[slash] == '/' ? url.substr(slash) : "/" + url.substr(slash);
    // A fragment stays with the browser; it is never sent.
    const std::size_t hash = parts.path.find('#');
    if (hash != Text::npos) parts.path.erase(hash);
    const std::size_t at = authority.rfind('@');
    if (at != Text::npos) {
        const Text credentials = authority.substr(0, at);
        authority = authority.substr(at + 1);
        // The first colon divides the credentials, so a password may hold further ones: "u:a:b"
        // gives user "u" and password "a:b".
        const std::size_t colon = credentials.find(':');
        parts.user = credentials.substr(0, colon);
        if (colon != Text::npos) parts.password = credentials.substr(colon + 1);
    }
    const std::size_t colon = authority.rfind(':');
    if (colon != Text::npos) {
        const Text port = authority.substr(colon + 1);
        // At most five digits reach std::stoi, so it can neither throw nor overflow; 99999 is
        // still refused by the range check after it.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != Text::npos) return parts;
        parts.port = std::stoi(port);
        if (parts.port == 0 || parts.port > 65535) return parts;
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return parts;
    // A space or control byte in the host refuses the address. The path check below lets a space
    // through and stops control bytes, line breaks among them, which would end the request line
    // early.
    for (unsigned char c : authority)
        if (c <= 0x20 || c == 0x7F) return parts;
    parts.host = ToLowerAscii(authority);
    for (unsigned char c : parts.path)
        if (c < 0x20 || c == 0x7F) return parts;
    parts.valid = true;
    return parts;
}

Text RedactedAddress(const Text& address) {
    Text shown = address.substr(0, address.find_first_of("?#"));
    const std::size_t start = AuthorityStart(shown);
    return shown.erase(start, UserInfoLength(shown, start));
}

bool HasUserInfo(const Text& address) {
    return UserInfoLength(address, AuthorityStart(address)) != 0;
}
