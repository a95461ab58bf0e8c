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

}  // namespace platform
