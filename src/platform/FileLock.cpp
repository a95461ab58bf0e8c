#include "platform/FileLock.h"

namespace platform {

bool FileLock::IsHeld() const {
    return static_cast<bool>(file_);
}

// Closing the file (its last handle) drops its byte locks.
void FileLock::Release() {
    file_.Reset();
}

}  // namespace platform
