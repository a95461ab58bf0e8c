#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

#include "platform/Paths.h"

namespace platform {

std::int64_t FreeDiskBytes(const Text& folder) {
    struct statvfs info {};
    if (::statvfs(NativePath(folder).c_str(), &info) != 0) return -1;
    // f_bavail, not f_bfree: blocks kept for root are not ours to count on.
    const unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

}  // namespace platform
