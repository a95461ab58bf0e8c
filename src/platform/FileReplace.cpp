#include "platform/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/Paths.h"

namespace platform {

Text UniqueTemporaryName(const Text& path, unsigned long processId) {
    static std::atomic<unsigned long> counter{0};
    static const unsigned long salt = [] {
        std::random_device random;
        return static_cast<unsigned long>(random());
    }();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%lu-%lu-%08lx.tmp", processId, counter++, salt & 0xFFFFFFFFul);
    return path + suffix;
}

bool ReplaceFileContent(const Text& path, const Text& content) {
    const Text temporary = WriteNewTemporary(path, content);
    if (temporary.empty()) return false;
    if (ReplaceWithRetries(temporary, path)) return true;
    RemoveFileIfPresent(temporary);
    return false;
}

std::int64_t RegularFileSize(const Text& path) {
    std::error_code error;
    const std::filesystem::path native = NativePath(path);
    if (!std::filesystem::is_regular_file(native, error)) return -1;
    const std::uintmax_t size = std::filesystem::file_size(native, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

ReadResult ReadFileUpTo(const Text& path, std::size_t limit, Text& content) {
    content.clear();
    const std::filesystem::path native = NativePath(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(native, error);
    if (status.type() == std::filesystem::file_type::not_found) return ReadResult::Missing;
    if (error || status.type() != std::filesystem::file_type::regular) return ReadResult::Failed;
    std::ifstream in(native, std::ios::binary);
    if (!in) return ReadResult::Failed;
    // One byte past the limit tells a file that is too large, whatever its
    // size said a moment ago; the size only spares a large buffer for a small file.
    const std::uintmax_t size = std::filesystem::file_size(native, error);
    content.resize(static_cast<std::size_t>(error ? limit : std::min<std::uintmax_t>(size, limit)) + 1);
    std::size_t got = 0;
    for (;;) {
        in.read(&content[got], static_cast<std::streamsize>(content.size() - got));
        if (in.bad()) return ReadResult::Failed;
        got += static_cast<std::size_t>(in.gcount());
        if (got < content.size() || content.size() > limit) break;  // the end, or past the limit
        content.resize(limit + 1);                                  // the file grew since its size was asked
    }
    content.resize(got);
    if (content.size() > limit) {
        content.clear();
        return ReadResult::TooLarge;
    }
    return ReadResult::Read;
}

}  // namespace platform
