/*
 * Reads whole regular files under a size limit and tells device names from file names. The reading
 * functions all end in the Bytes version of ReadFileUpTo, which opens through file_calls, refuses
 * by the reported size and then reads to the end. NamesWindowsDevice judges the path's text alone,
 * component by component.
 */
#include "platform/RegularFile.h"

#include <algorithm>

#include "base/Text.h"
#include "platform/FileCalls.h"

namespace platform {

namespace {

bool IsReservedName(Text name) {
    // Cut first and trimmed second: "NUL .png" becomes "NUL " and then "NUL".
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    name = ToLowerAscii(name);
    if (name == "con" || name == "prn" || name == "aux" || name == "nul" || name == "conin$" || name == "conout$")
        return true;
    // Exactly four characters, so "com1" matches but "com10" does not.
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

ReadResult ReadFileUpTo(const Text& path, std::size_t limit, Bytes& content) {
    content.clear();
    UniqueFile file;
    std::uint64_t size = 0;
    const ReadResult opened = file_calls::OpenRegular(path, file, size);
    if (opened != ReadResult::Read) return opened;
    // The file may grow meanwhile: reading stops one byte past the limit.
    if (size > limit) return ReadResult::TooLarge;
    // The spare byte lets a file of unchanged size meet its end in a read of 0 bytes, without the
    // buffer growing.
    Bytes bytes(static_cast<std::size_t>(size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // With a limit of 100 and a reported size of 60, the buffer is 61 bytes, then 101;
            // once 101 are filled the file is over the limit.
            if (bytes.size() > limit) return ReadResult::TooLarge;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const std::int64_t n = file_calls::Read(file, bytes.data() + done, bytes.size() - done);
        if (n < 0) return ReadResult::Failed;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    // Handed over only now, so a read that fails midway leaves `content` empty.
    content = std::move(bytes);
    return ReadResult::Read;
}

ReadResult ReadFileUpTo(const Text& path, std::size_t limit, Text& content) {
    Bytes bytes;
    const ReadResult result = ReadFileUpTo(path, limit, bytes);
    content.assign(bytes.begin(), bytes.end());
    return result;
}

Bytes ReadRegularFile(const Text& path, std::size_t maxBytes) {
    Bytes content;
    // The result is dropped: to the caller an empty file and a failed read look the same.
    ReadFileUpTo(path, maxBytes, content);
    return content;
}

}  // namespace platform
