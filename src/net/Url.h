// Splitting the program's request addresses. An address may come with or
// without "http://" or "https://"; without a scheme it is plain HTTP.
#pragma once

#include "net/Text.h"

// The host, lower-cased; with `keepPort`, followed by ":" and the port when
// the address names one.
Text UrlHost(const Text& url, bool keepPort = false);
// The port the address names, else 443 for https and 80 otherwise.
int UrlPort(const Text& url);
// The object path of the request line, letters and query string unchanged;
// "/" when nothing follows the host.
Text UrlPath(const Text& url);
// True when the address starts with "https" in any letter case.
bool UrlIsHttps(const Text& url);

// The address to hand to the browser, or the empty text when it must not be
// opened: addresses come from remote documents and the catalogue, and the
// shell would also run programs or open local files for them. http:// and
// https:// addresses pass; one without "://" gets "http://" in front; any
// other scheme or a local path is refused. What passes is plain ASCII: the
// text goes to UTF-8, and spaces, quotes, angle brackets, backquotes, control
// bytes, bytes from 0x80 and a "%" that starts no "%XX" are percent-encoded
// (a quote or a space would end the address on the browser's command line).
Text BrowserAddress(const Text& address);

// Whether the web view may show `address` while its page is `page` (the
// maker's statistics page): only http and https pages of the page's host, on
// its port, or on the standard ports when it names none; no credentials.
bool WebViewMayShow(const Text& address, const Text& page);

// An absolute http:// or https:// address split as the client needs it;
// `valid` is false for any other address.
struct UrlParts {
    bool valid = false;
    bool secure = false;
    Text host;  // lower-cased
    int port = 80;
    Text user, password;
    Text path = "/";  // with the query string
};
UrlParts CrackUrl(const Text& url);
