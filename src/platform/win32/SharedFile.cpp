/*
 * Gives several processes access to one existing file through positioned reads and writes, length
 * changes and byte-range locks, with path and timing helpers beside them. OpenShared supplies the
 * handle the other file calls work on. Each read, write or lock carries its own offset, so none
 * depends on where an earlier call left the file position.
 */
#include "platform/SharedFile.h"

#include <windows.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/FileCalls.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// Splits a 64-bit offset into the two halves OVERLAPPED holds: 0x100000010 gives Offset 0x10 and
// OffsetHigh 1.
OVERLAPPED At(std::int64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return overlapped;
}

FileOpenResult OpenFailure(DWORD error) {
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

// ReadFile and WriteFile take a DWORD count: larger buffers go in parts.
DWORD Chunk(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

}  // namespace

void CloseNativeFile(void* handle) {
    CloseHandle(handle);
}

namespace file_calls {

FileOpenResult OpenShared(const Text& path, UniqueFile& file) {
    // No FILE_SHARE_DELETE: another process cannot delete the file while it is open.
    UniqueFile opened(CreateFileW(NativeWidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!opened) return OpenFailure(GetLastError());
    if (GetFileType(opened.Get()) != FILE_TYPE_DISK) return FileOpenResult::Failed;
    // The caller's handle is replaced only on success; a failed open leaves it as it was.
    file = std::move(opened);
    return FileOpenResult::Opened;
}

// Returns the bytes read or -1. One call moves at most 1 GiB, so a caller wanting more goes on at
// the offset plus the returned count.
std::int64_t ReadAt(const UniqueFile& file, void* data, std::size_t size, std::int64_t offset) {
    OVERLAPPED at = At(offset);
    DWORD read = 0;
    if (!ReadFile(file.Get(), data, Chunk(size), &read, &at)) return -1;
    return read;
}

std::int64_t WriteAt(const UniqueFile& file, const void* data, std::size_t size, std::int64_t offset) {
    OVERLAPPED at = At(offset);
    DWORD written = 0;
    if (!WriteFile(file.Get(), data, Chunk(size), &written, &at)) return -1;
    return written;
}

std::int64_t Length(const UniqueFile& file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) return -1;
    return size.QuadPart;
}

// Moves the end of the file without touching the file position: a smaller length cuts the file, a
// larger one extends it.
bool SetLength(const UniqueFile& file, std::int64_t length) {
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = length;
    return SetFileInformationByHandle(file.Get(), FileEndOfFileInfo, &info, sizeof info) != 0;
}

// Asks for an exclusive lock without waiting. A range held through another handle gives Conflict,
// which may pass if tried again; other errors give Failed.
LockResult TryLock(const UniqueFile& file, std::int64_t offset, std::int64_t length) {
    OVERLAPPED at = At(offset);
    const std::uint64_t span = static_cast<std::uint64_t>(length);
    if (LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   static_cast<DWORD>(span & 0xFFFFFFFFu), static_cast<DWORD>(span >> 32), &at))
        return LockResult::Locked;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION || error == ERROR_IO_PENDING
               ? LockResult::Conflict
               : LockResult::Failed;
}

// Offset and length must match the TryLock call exactly, since Windows does not release part of a
// locked range.
void Unlock(const UniqueFile& file, std::int64_t offset, std::int64_t length) {
    OVERLAPPED at = At(offset);
    const std::uint64_t span = static_cast<std::uint64_t>(length);
    UnlockFileEx(file.Get(), 0, static_cast<DWORD>(span & 0xFFFFFFFFu), static_cast<DWORD>(span >> 32), &at);
}

}  // namespace file_calls

// Resolves a relative path against the current folder without needing the file to exist. If sizing
// fails, the path comes back unchanged.
Text FullPathOf(const Text& path) {
    const std::wstring wide = Cp936ToWide(path);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    // The first call counts the terminating null, the second does not: `C:\a` needs 5 and then
    // returns 4, so the resize drops the null.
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
