#include "platform/FileInUse.h"

#include <windows.h>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/UniqueHandle.h"

namespace platform {

// Delete access with every sharing mode offered: the open fails with a sharing
// violation exactly when some other handle did not offer delete sharing.
bool FileHeldOpenElsewhere(const Text& path) {
    const UniqueFile file(CreateFileW(NativeWidePath(path).c_str(), DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    return !file && GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace platform
