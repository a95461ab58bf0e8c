#include <windows.h>

#include "platform/Paths.h"

#include "platform/CodePage.h"
#include "platform/FileReplace.h"

namespace platform {

namespace {

bool IsDevicePath(const std::wstring& path) {
    return path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.') &&
           path[3] == L'\\';
}

// The attributes at `path`, INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD AttributesOf(const Text& path, WIN32_FILE_ATTRIBUTE_DATA* data = nullptr) {
    WIN32_FILE_ATTRIBUTE_DATA found{};
    if (!GetFileAttributesExW(NativeWidePath(path).c_str(), GetFileExInfoStandard, &found))
        return INVALID_FILE_ATTRIBUTES;
    if (data) *data = found;
    return found.dwFileAttributes;
}

}  // namespace

std::wstring NativeWidePath(const Text& path) {
    const std::wstring wide = Cp936ToWide(path);
    if (wide.size() < kLongPathFrom || IsDevicePath(wide)) return wide;
    const std::wstring extended = ExtendedLengthPath(wide);
    if (extended != wide) return extended;
    // Relative to the current folder or drive: GetFullPathNameW takes any length.
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return wide;
    full.resize(length);
    return ExtendedLengthPath(full);
}

std::filesystem::path NativePath(const Text& path) {
    return std::filesystem::path(NativeWidePath(path));
}

Text PathText(const std::filesystem::path& path) {
    std::wstring wide = path.wstring();
    // Ours never carry the long form NativePath may have added.
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0)
        wide = L"\\" + wide.substr(7);
    else if (wide.rfind(L"\\\\?\\", 0) == 0 && wide.size() > 6 && wide[5] == L':')
        wide = wide.substr(4);
    return WideToCp936(wide);
}

// Natively rather than through std::filesystem: the C runtime's stat()
// behind it refuses the "\\?\" form of a long path.
bool IsRegularFile(const Text& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool IsFolder(const Text& path) {
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const Text& path) {
    if (AttributesOf(path) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    // Anything but "not there" (a denied look, say) means something is.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME &&
           error != ERROR_BAD_NETPATH && error != ERROR_BAD_NET_NAME;
}

bool RenameOver(const Text& from, const Text& to) {
    return MoveFileExW(NativeWidePath(from).c_str(), NativeWidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RenameNoReplace(const Text& from, const Text& to) {
    return MoveFileExW(NativeWidePath(from).c_str(), NativeWidePath(to).c_str(), 0) != 0;
}

// Declared with the file replacement, which asks it.
std::int64_t RegularFileSize(const Text& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const DWORD attributes = AttributesOf(path, &data);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return -1;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

unsigned long LastSystemError() {
    return GetLastError();
}

Text LocalDataFolder() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? WideToCp936(folder) : Text();
}

}  // namespace platform
