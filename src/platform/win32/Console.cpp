#include "platform/Console.h"

#include <io.h>
#include <windows.h>

#include "platform/CodePage.h"

namespace platform {

std::vector<Text> ArgumentTexts(int argc, ArgChar** argv, std::vector<bool>* exact) {
    std::vector<Text> texts;
    if (exact) exact->clear();
    for (int i = 1; i < argc; ++i) {
        Text text;
        const bool whole = WideToCp936Exact(argv[i], text);
        texts.push_back(text);
        if (exact) exact->push_back(whole);
    }
    return texts;
}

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
