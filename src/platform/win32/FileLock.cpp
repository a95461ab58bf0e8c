#include "platform/FileLock.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/CodePage.h"
#include "platform/FailPoint.h"
#include "platform/Paths.h"
#include "platform/SharedFile.h"

namespace platform {

namespace {

// Tries to lock byte `at` of `file` until `deadline`, with pauses growing to 20 ms.
bool WaitForByte(HANDLE file, DWORD at, std::uint64_t deadline) {
    int pause = 1;
    for (;;) {
        OVERLAPPED where{};
        where.Offset = at;
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) return false;
        if (TickCountMs() >= deadline) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        SleepMs(pause);
        pause = std::min(pause * 2, 20);
    }
}

}  // namespace

bool FileLock::Acquire(const Text& path, int timeoutMs) {
    Release();
    if (InjectedFailure(path)) return false;
    const std::wstring wide = NativeWidePath(path);
    const std::uint64_t deadline = TickCountMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
    int pause = 1;
    UniqueFile file;
    while (!file) {
        // Every sharing mode: holders exclude each other by the byte lock,
        // never by the open itself.
        file.Reset(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        // A scanner may hold the new file for a moment; anything else is final.
        if (!file && (GetLastError() != ERROR_SHARING_VIOLATION || TickCountMs() >= deadline)) return false;
        if (!file) {
            SleepMs(pause);
            pause = std::min(pause * 2, 20);
        }
    }
    // The turnstile (byte 1), then the lock (byte 0); the turnstile is let go at once.
    const bool turn = WaitForByte(file.Get(), 1, deadline);
    const bool held = turn && WaitForByte(file.Get(), 0, deadline);
    if (turn) UnlockFile(file.Get(), 1, 0, 1, 0);
    if (!held) return false;
    file_ = std::move(file);
    return true;
}

bool FileLock::IsHeld() const {
    return static_cast<bool>(file_);
}

// Closing the last handle drops the byte lock.
void FileLock::Release() {
    file_.Reset();
}

}  // namespace platform
