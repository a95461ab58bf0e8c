#include "platform/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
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

}  // namespace platform
