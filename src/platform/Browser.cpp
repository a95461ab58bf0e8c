#include "platform/Browser.h"

#include "base/TextHelpers.h"
#include "base/Url.h"
#include "platform/CodePage.h"

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reserved characters keep their meaning; an existing escape stays one.
Text PercentEncoded(const Text& address) {
    static const char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = platform::Cp936ToUtf8(address);
    Text encoded;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool escape = c == '%' && i + 2 < utf8.size() && IsHexDigit(utf8[i + 1]) && IsHexDigit(utf8[i + 2]);
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || (c == '%' && !escape)) {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return encoded;
}

}  // namespace

Text BrowserAddress(const Text& address) {
    const Text lower = ToLowerAscii(address);
    if (FindText(lower, "://") != -1)
        return FindText(lower, "http://") == 1 || FindText(lower, "https://") == 1 ? PercentEncoded(address) : Text();
    // No scheme: a host name, perhaps with a port and a path. Anything the
    // shell would take for a local path ("C:\x", "\\server\x", "/x", ".\x")
    // or for another scheme ("file:x", "mailto:x") is refused.
    if (address.empty() || address[0] == '/' || address[0] == '.' || FindText(address, "\\") != -1) return Text();
    const int colon = FindText(address, ":");
    if (colon != -1) {
        const bool portFollows = colon < static_cast<int>(address.size()) &&
                                 address[static_cast<std::size_t>(colon)] >= '0' &&
                                 address[static_cast<std::size_t>(colon)] <= '9';
        if (colon <= 2 || !portFollows) return Text();
    }
    return "http://" + PercentEncoded(address);
}
