#include "platform/RegularFile.h"

#include <algorithm>

#include "base/Text.h"

namespace platform {

namespace {

bool IsReservedName(Text name) {
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    name = ToLowerAscii(name);
    if (name == "con" || name == "prn" || name == "aux" || name == "nul" || name == "conin$" || name == "conout$")
        return true;
    return name.size() == 4 && (name.compare(0, 3, "com") == 0 || name.compare(0, 3, "lpt") == 0) && name[3] >= '0' &&
           name[3] <= '9';
}

}  // namespace

bool NamesWindowsDevice(const Text& path) {
    if (path.size() >= 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
        (path[2] == '.' || path[2] == '?') && (path[3] == '\\' || path[3] == '/'))
        return true;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find_first_of("\\/", begin);
        if (end == Text::npos) end = path.size();
        if (IsReservedName(path.substr(begin, end - begin))) return true;
        begin = end + 1;
    }
    return false;
}

Bytes ReadOpenFile(std::size_t size, std::size_t maxBytes,
                   const std::function<std::int64_t(std::uint8_t* data, std::size_t count)>& read) {
    Bytes bytes(size + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() > maxBytes) return Bytes();
            bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
        }
        const std::int64_t n = read(bytes.data() + done, bytes.size() - done);
        if (n < 0) return Bytes();
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace platform
