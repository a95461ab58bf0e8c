#include "platform/Console.h"

#include "platform/CodePage.h"

namespace platform {

namespace {

// An argument as the system hands it over: UTF-8 on Linux, UTF-16 on Windows.
[[maybe_unused]] bool ArgumentText(const char* argument, Text& text) {
    return Utf8ToCp936Exact(argument, text);
}
#ifdef _WIN32
bool ArgumentText(const wchar_t* argument, Text& text) {
    return WideToCp936Exact(argument, text);
}
#endif

}  // namespace

std::vector<Text> ArgumentTexts(int argc, ArgChar** argv, std::vector<bool>* exact) {
    std::vector<Text> texts;
    if (exact) exact->clear();
    for (int i = 1; i < argc; ++i) {
        Text text;
        const bool whole = ArgumentText(argv[i], text);
        texts.push_back(text);
        if (exact) exact->push_back(whole);
    }
    return texts;
}

}  // namespace platform
