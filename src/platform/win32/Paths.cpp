#include <windows.h>

#include "platform/Paths.h"

#include "platform/CodePage.h"

namespace platform {

std::filesystem::path NativePath(const Text& path) {
    return std::filesystem::path(Cp936ToWide(path));
}

Text PathText(const std::filesystem::path& path) {
    return WideToCp936(path.wstring());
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
