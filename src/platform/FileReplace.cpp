#include "platform/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>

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

}  // namespace platform
