#include "platform/Console.h"

#include <io.h>
#include <windows.h>

#include "platform/CodePage.h"

namespace platform {

void WriteText(std::FILE* stream, const Text& text) {
    // A real console takes UTF-16 whatever its code page; a pipe or file gets
    // UTF-8, as on Linux.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = Cp936ToWide(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const std::string utf8 = Cp936ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

}  // namespace platform
