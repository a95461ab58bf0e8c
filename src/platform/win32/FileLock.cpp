#include "platform/FileLock.h"

#include <windows.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/SharedFile.h"

namespace platform {

namespace {

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

}  // namespace

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        handle_ = other.handle_;
        other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
}

bool FileLock::Acquire(const Text& path, int timeoutMs) {
    Release();
    const std::wstring wide = Cp936ToWide(path);
    const std::uint64_t deadline = TickCountMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
    int pause = 1;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (;;) {
        if (file == INVALID_HANDLE_VALUE) {
            // Every sharing mode: holders exclude each other by the byte lock,
            // never by the open itself.
            file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            // A scanner may hold the new file for a moment; anything else is final.
            if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_SHARING_VIOLATION) return false;
        }
        if (file != INVALID_HANDLE_VALUE) {
            OVERLAPPED at{};
            if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
                handle_ = file;
                return true;
            }
            if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) break;
        }
        if (TickCountMs() >= deadline) break;
        SleepMs(pause);
        pause = std::min(pause * 2, 20);
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return false;
}

bool FileLock::IsHeld() const { return AsHandle(handle_) != INVALID_HANDLE_VALUE; }

void FileLock::Release() {
    // Closing the last handle drops the byte lock.
    if (AsHandle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(AsHandle(handle_));
    handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace platform
