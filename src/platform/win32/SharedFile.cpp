#include "platform/SharedFile.h"

#include <windows.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace platform {

namespace {

OVERLAPPED At(std::int64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return overlapped;
}

}  // namespace

void CloseNativeFile(void* handle) {
    CloseHandle(handle);
}

FileOpenResult SharedFile::Open(const Text& path) {
    Close();
    // No FILE_SHARE_DELETE: another process cannot delete the file while it is open.
    const HANDLE handle =
        CreateFileW(NativeWidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        switch (error) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                return FileOpenResult::NotFound;
            case ERROR_ACCESS_DENIED:
                return FileOpenResult::Denied;
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION:
                return FileOpenResult::InUse;
            default:
                return FileOpenResult::Failed;
        }
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return FileOpenResult::Failed;
    }
    file_.Reset(handle);
    return FileOpenResult::Opened;
}

void SharedFile::Close() {
    file_.Reset();
}

bool SharedFile::IsOpen() const {
    return static_cast<bool>(file_);
}

std::size_t SharedFile::ReadAt(std::int64_t offset, void* data, std::size_t size) {
    if (!IsOpen() || offset < 0) return 0;
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(file_.Get(), static_cast<char*>(data) + done, chunk, &read, &at) || read == 0) break;
        done += read;
    }
    return done;
}

bool SharedFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
    if (!IsOpen() || offset < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file_.Get(), static_cast<const char*>(data) + done, chunk, &written, &at) || written == 0)
            return false;
        done += written;
    }
    return true;
}

std::int64_t SharedFile::Length() {
    LARGE_INTEGER size{};
    if (!IsOpen() || !GetFileSizeEx(file_.Get(), &size)) return -1;
    return size.QuadPart;
}

bool SharedFile::SetLength(std::int64_t length) {
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = length;
    return IsOpen() && length >= 0 &&
           SetFileInformationByHandle(file_.Get(), FileEndOfFileInfo, &info, sizeof info) != 0;
}

LockResult SharedFile::TryLock(std::int64_t offset, std::int64_t length) {
    if (!IsOpen()) return LockResult::Failed;
    OVERLAPPED at = At(offset);
    const std::uint64_t span = static_cast<std::uint64_t>(length);
    if (LockFileEx(file_.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   static_cast<DWORD>(span & 0xFFFFFFFFu), static_cast<DWORD>(span >> 32), &at))
        return LockResult::Locked;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION || error == ERROR_IO_PENDING
               ? LockResult::Conflict
               : LockResult::Failed;
}

void SharedFile::Unlock(std::int64_t offset, std::int64_t length) {
    if (!IsOpen()) return;
    OVERLAPPED at = At(offset);
    const std::uint64_t span = static_cast<std::uint64_t>(length);
    UnlockFileEx(file_.Get(), 0, static_cast<DWORD>(span & 0xFFFFFFFFu), static_cast<DWORD>(span >> 32), &at);
}

Text FullPathOf(const Text& path) {
    const std::wstring wide = Cp936ToWide(path);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    full.resize(length);
    return WideToCp936(full);
}

std::uint64_t TickCountMs() {
    return GetTickCount64();
}

void SleepMs(int milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace platform
