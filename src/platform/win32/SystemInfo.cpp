#include <windows.h>

#include "platform/SystemInfo.h"

namespace platform {

namespace {

// GetVersionEx lies to programs without a compatibility manifest entry for
// the newest Windows; ntdll's RtlGetVersion tells the truth.
using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

Text SystemVersionText() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return "Windows (unknown version)";
    const auto getVersion =
        reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!getVersion || getVersion(&info) != 0) return "Windows (unknown version)";
    Text text = "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
                std::to_string(info.dwBuildNumber);
    // Wine says what it is through an export of its own ntdll.
    using WineVersionFunction = const char*(CDECL*)();
    const auto wineVersion =
        reinterpret_cast<WineVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wineVersion) {
        const char* version = wineVersion();
        if (version) text += Text(" (Wine ") + version + ")";
    }
    return text;
}

}  // namespace platform
