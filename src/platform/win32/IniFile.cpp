/*
 * Reads and writes single INI values through the Win32 profile calls and finds the running
 * program's folder, converting between code page 936 text and UTF-16 at the edges. Both lookups
 * grow a local buffer until the result fits.
 */
#include "platform/IniFile.h"

#include <windows.h>

#include <vector>

#include "platform/CodePage.h"

namespace platform {

Text ReadIniText(const Text& path, const Text& section, const Text& key, const Text& fallback) {
    const std::wstring file = Cp936ToWide(path), app = Cp936ToWide(section), name = Cp936ToWide(key),
                       def = Cp936ToWide(fallback);
    std::vector<wchar_t> buffer(4096);
    for (;;) {
        // With 4096 units a return of 4095 may mean a cut value, so up to 4094 is accepted. Sizes
        // then go 16384, 65536, 262144 and 1048576, where whatever was read is returned.
        const DWORD n = GetPrivateProfileStringW(app.c_str(), name.c_str(), def.c_str(), buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), file.c_str());
        // A full buffer means the value may have been cut: read again, larger.
        if (n + 1 < buffer.size() || buffer.size() >= (1u << 20))
            return WideToCp936(std::wstring(buffer.data(), n));
        buffer.resize(buffer.size() * 4);
    }
}

bool WriteIniText(const Text& path, const Text& section, const Text& key, const Text& value) {
    return WritePrivateProfileStringW(Cp936ToWide(section).c_str(), Cp936ToWide(key).c_str(),
                                      Cp936ToWide(value).c_str(), Cp936ToWide(path).c_str()) != FALSE;
}

Text ProgramDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return Text();
        // A cut path reports the whole buffer size, so a smaller count proves it complete.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            return WideToCp936(path.substr(0, path.find_last_of(L'\\')));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
