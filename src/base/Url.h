// Splitting the program's request addresses. An address may come with or
// without "http://" or "https://"; without a scheme it is plain HTTP.
#pragma once

#include "base/Text.h"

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

// The address of `path` (starting with '/') on a service that the settings
// name as "host[:port]", plain HTTP, or with its scheme as "http://host[:port]"
// or "https://host[:port]" (any letter case); a '/' after the host is dropped.
Text ServiceAddress(const Text& host, const Text& path);

// Whether the web view may show `address` while its page is `page` (the
// maker's statistics page): only http and https pages of the page's host, on
// its port, or on the standard ports when it names none; no credentials.
bool WebViewMayShow(const Text& address, const Text& page);

// The address as the log, the diagnostics and messages show it: without its
// user information ("user:password@"), query string and fragment, which carry
// credentials, signed tokens and share passwords. An address without a
// scheme ("host:port/path", a host setting) is treated alike.
Text RedactedAddress(const Text& address);
// Whether the address names user information before its host.
bool HasUserInfo(const Text& address);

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
