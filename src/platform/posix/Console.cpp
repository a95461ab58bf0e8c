#include "platform/Console.h"

#include "platform/CodePage.h"

namespace platform {

std::vector<Text> ArgumentTexts(int argc, ArgChar** argv) {
    std::vector<Text> texts;
    for (int i = 1; i < argc; ++i) texts.push_back(Utf8ToCp936(std::string(argv[i])));
    return texts;
}

void WriteText(std::FILE* stream, const Text& text) {
    const std::string utf8 = Cp936ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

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
