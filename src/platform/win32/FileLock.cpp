#include "platform/FileLock.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/CodePage.h"
#include "platform/SharedFile.h"

namespace platform {

bool FileLock::Acquire(const Text& path, int timeoutMs) {
    Release();
    const std::wstring wide = Cp936ToWide(path);
    const std::uint64_t deadline = TickCountMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
    int pause = 1;
    UniqueFile file;
    for (;;) {
        if (!file) {
            // Every sharing mode: holders exclude each other by the byte lock,
            // never by the open itself.
            file.Reset(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
            // A scanner may hold the new file for a moment; anything else is final.
            if (!file && GetLastError() != ERROR_SHARING_VIOLATION) return false;
        }
        if (file) {
            OVERLAPPED at{};
            if (LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
                file_ = std::move(file);
                return true;
            }
            if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) break;
        }
        if (TickCountMs() >= deadline) break;
        SleepMs(pause);
        pause = std::min(pause * 2, 20);
    }
    return false;
}

bool FileLock::IsHeld() const {
    return static_cast<bool>(file_);
}

// Closing the last handle drops the byte lock.
void FileLock::Release() {
    file_.Reset();
}

}  // namespace platform
