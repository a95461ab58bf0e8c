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
// other scheme, a local path or a control character is refused.
Text BrowserAddress(const Text& address);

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
