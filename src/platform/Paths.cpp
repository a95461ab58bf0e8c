#include "platform/Paths.h"

#include <system_error>

namespace platform {

bool IsRegularFile(const Text& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(NativePath(path), error);
}

bool PathExists(const Text& path) {
    std::error_code error;
    return std::filesystem::symlink_status(NativePath(path), error).type() != std::filesystem::file_type::not_found;
}

bool RenameOver(const Text& from, const Text& to) {
    std::error_code error;
    std::filesystem::rename(NativePath(from), NativePath(to), error);
    return !error;
}

}  // namespace platform
