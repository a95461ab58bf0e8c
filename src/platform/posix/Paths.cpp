#include "platform/Paths.h"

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

}  // namespace platform
