#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>

#include "platform/CodePage.h"

namespace platform {

std::filesystem::path NativePath(const Text& path) {
    std::string utf8 = Cp936ToUtf8(path);
    for (char& c : utf8)
        if (c == '\\') c = '/';
    return std::filesystem::path(utf8);
}

Text PathText(const std::filesystem::path& path) {
    std::string s = path.string();
    for (char& c : s)
        if (c == '/') c = '\\';
    return Utf8ToCp936(s);
}

unsigned long LastSystemError() {
    return static_cast<unsigned long>(errno);
}

Text LocalDataFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return PathText(state);
    if (const char* home = std::getenv("HOME"); home && *home) return PathText(std::string(home) + "/.local/state");
    return Text();
}

}  // namespace platform
