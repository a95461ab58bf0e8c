/*
 * Opens a disk file for reading and reads it in parts. OpenRegular vets the name, then the opened
 * handle, and reports the size; Read continues from the handle's own file position.
 */
#include "platform/RegularFile.h"

#include <windows.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/FileCalls.h"
#include "platform/Paths.h"

namespace platform::file_calls {

ReadResult OpenRegular(const Text& path, UniqueFile& file, std::uint64_t& size) {
    // Refused by name before opening: opening a device can already act on it.
    if (NamesWindowsDevice(path)) return ReadResult::Failed;
    // All three share modes let others write, rename or delete the file meanwhile, so the reported
    // size holds for the moment of opening.
    file.Reset(CreateFileW(NativeWidePath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                              : ReadResult::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER length{};
    // Asked of the handle, not the path, so the answers concern the very file that will be read.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file.Get(), &length) ||
        length.QuadPart < 0)
        return ReadResult::Failed;
    size = static_cast<std::uint64_t>(length.QuadPart);
    return ReadResult::Read;
}

std::int64_t Read(const UniqueFile& file, std::uint8_t* data, std::size_t count) {
    DWORD read = 0;
    // At most 1 MiB per call: a count of 3 MiB takes three calls or more.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 20));
    return ReadFile(file.Get(), data, wanted, &read, nullptr) ? static_cast<std::int64_t>(read) : -1;
}

}  // namespace platform::file_calls
