#include "platform/FileLock.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/CodePage.h"
#include "platform/FailPoint.h"
#include "platform/FileCalls.h"
#include "platform/Paths.h"
#include "platform/SharedFile.h"

namespace platform {

namespace {

// Tries to lock byte `at` of `file` until `deadline`.
bool WaitForByte(HANDLE file, DWORD at, std::uint64_t deadline) {
    const file_calls::Retried locked = file_calls::RetryUntil(deadline, [&] {
        OVERLAPPED where{};
        where.Offset = at;
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
            return file_calls::Try::Done;
        const DWORD error = GetLastError();
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? file_calls::Try::Again
                                                                          : file_calls::Try::Failed;
    });
    if (locked == file_calls::Retried::TimedOut) SetLastError(ERROR_TIMEOUT);
    return locked == file_calls::Retried::Done;
}

}  // namespace

bool FileLock::Acquire(const Text& path, int timeoutMs) {
    Release();
    if (InjectedFailure(path)) return false;
    const std::wstring wide = NativeWidePath(path);
    const std::uint64_t deadline = TickCountMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
    UniqueFile file;
    const file_calls::Retried opened = file_calls::RetryUntil(deadline, [&] {
        // Every sharing mode: holders exclude each other by the byte lock,
        // never by the open itself.
        file.Reset(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return file_calls::Try::Done;
        // A scanner may hold the new file for a moment; anything else is final.
        return GetLastError() == ERROR_SHARING_VIOLATION ? file_calls::Try::Again : file_calls::Try::Failed;
    });
    if (opened != file_calls::Retried::Done) return false;
    // The turnstile (byte 1), then the lock (byte 0); the turnstile is let go at once.
    const bool turn = WaitForByte(file.Get(), 1, deadline);
    const bool held = turn && WaitForByte(file.Get(), 0, deadline);
    if (turn) UnlockFile(file.Get(), 1, 0, 1, 0);
    if (!held) return false;
    file_ = std::move(file);
    return true;
}

}  // namespace platform
