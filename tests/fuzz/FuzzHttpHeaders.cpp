// Response headers are outside input: the header scan, the cookie merge and
// the address splitting must hold up on any bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/Url.h"
#include "net/Http.h"
#include "platform/Browser.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // First line: the cookies the caller holds; the rest: the header block.
    Text input(reinterpret_cast<const char*>(data), size);
    input.erase(std::remove(input.begin(), input.end(), '\0'), input.end());
    const std::size_t cut = input.find('\n');
    HttpCall call;
    call.cookies = cut == Text::npos ? Text() : input.substr(0, cut);
    const Text block = cut == Text::npos ? input : input.substr(cut + 1);

    call.responseHeaders = FitResponseHeaders(block);
    Check(call.responseHeaders.size() < 5000 || call.responseHeaders == Text(5000, ' '));
    ScanResponseHeaders(call.responseHeaders, call);
    // No space is left inside the items (a 0x20 byte may still be the second
    // byte of a double-byte character).
    for (const Text& item : SplitText(call.cookies, "; ")) Check(RemoveSpaces(item) == item);
    Check(RemoveSpaces(call.responseCookies) == call.responseCookies);
    Check(!call.location.empty());

    const Text sent = CompleteRequestHeaders(block, "http://h/", call.cookies);
    Check(sent.size() >= block.size());
    Check(sent.find("Content-Type:") != Text::npos);
    (void)RequestAgent(block);

    // The same bytes as an address.
    const Text host = UrlHost(block);
    Check(host == ToLowerAscii(host));
    const int port = UrlPort(block);
    Check(port >= 0 && port <= 65535);
    const Text path = UrlPath(block);
    Check(!path.empty() && path[0] == '/');
    const UrlParts parts = CrackUrl(block);
    if (parts.valid) Check(!parts.host.empty() && parts.port > 0 && parts.path[0] == '/');
    const Text browser = BrowserAddress(block);
    if (!browser.empty()) Check(ToLowerAscii(browser).compare(0, 4, "http") == 0);
    return 0;
}
