#include "platform/DiskSpace.h"

#include <windows.h>

#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace platform {

std::int64_t FreeDiskBytes(const Text& folder) {
    // The caller's share: quotas make it smaller than the volume's free space.
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(NativeWidePath(folder).c_str(), &available, nullptr, nullptr)) return -1;
    return available.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX
                                                                   : static_cast<std::int64_t>(available.QuadPart);
}

}  // namespace platform
