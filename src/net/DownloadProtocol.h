// What the downloader says and hears on the wire: the address form it accepts,
// the request it sends and the parts of a response head it looks at.
#pragma once

#include <cstdint>

#include "base/Text.h"

struct DownloadAddress {
    bool valid = false;
    bool ftp = false;
    bool tls = false;  // "https://"
    Text hostPort;     // as written in the address: "host" or "host:port"
    Text host;
    int port = 80;
    Text path;  // begins with "/"
};

// "http://" (port 80), "https://" (port 443) or "ftp://" (port 21), letters
// in any case, a host, an optional ":port" (1-65535) and a path beginning
// with "/". Anything else is not valid.
DownloadAddress ParseDownloadAddress(const Text& url);

// The Referer a task sends when it names none: the address cut before its last "/".
Text DefaultReferer(const Text& url);

// The request head, line by line. `target` is the path of the address, or
// the whole address when the request goes through a proxy. Range only when
// `start` > 0.
Text BuildDownloadRequest(const Text& target, const Text& hostPort, const Text& referer, std::int64_t start);

struct ResponseHead {
    bool valid = false;
    int status = 0;
    std::int64_t contentLength = -1;  // -1: none or unreadable
    bool hasRange = false;            // Content-Range "bytes a-b/c" read
    std::int64_t rangeStart = 0, rangeEnd = 0, rangeTotal = -1;
    Text location;
};

// Parses a head up to (not including) its empty line.
ResponseHead ParseResponseHead(const Text& head);

// The file name a save path ending in "\" receives: the last part of the
// address's path without its query, or "index.html" when that is empty.
Text FileNameFromPath(const Text& path);
// "name(n).ext" for a save path "name.ext"; the extension is the part after
// the last "." of the file name.
Text CounterName(const Text& savePath, int n);
