#include "platform/Console.h"

#include "platform/CodePage.h"

namespace platform {

std::vector<Text> ArgumentTexts(int argc, ArgChar** argv, std::vector<bool>* exact) {
    std::vector<Text> texts;
    if (exact) exact->clear();
    for (int i = 1; i < argc; ++i) {
        Text text;
        const bool whole = Utf8ToCp936Exact(argv[i], text);
        texts.push_back(text);
        if (exact) exact->push_back(whole);
    }
    return texts;
}

void WriteText(std::FILE* stream, const Text& text) {
    const std::string utf8 = Cp936ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

}  // namespace platform
