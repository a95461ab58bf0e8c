#include "platform/RegularFile.h"

#include <windows.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace platform {

namespace {

struct FileHandle {
    explicit FileHandle(HANDLE value) : handle(value) {}
    ~FileHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    const HANDLE handle;
};

}  // namespace

ReadResult ReadFileUpTo(const Text& path, std::size_t limit, Bytes& content) {
    content.clear();
    // Refused by name before opening: opening a device can already act on it.
    if (NamesWindowsDevice(path)) return ReadResult::Failed;
    const FileHandle file(CreateFileW(NativeWidePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                              : ReadResult::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    if (GetFileType(file.handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file.handle, &size) || size.QuadPart < 0)
        return ReadResult::Failed;
    return ReadOpenFile(
        static_cast<std::uint64_t>(size.QuadPart), limit,
        [&file](std::uint8_t* data, std::size_t count) {
            DWORD read = 0;
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 20));
            return ReadFile(file.handle, data, wanted, &read, nullptr) ? static_cast<std::int64_t>(read) : -1;
        },
        content);
}

}  // namespace platform
