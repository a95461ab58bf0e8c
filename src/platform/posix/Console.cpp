/*
 * Writes program text to a stream, converting code page 936 to UTF-8.
 */
#include "platform/Console.h"

#include "platform/CodePage.h"

namespace platform {

void WriteText(std::FILE* stream, const Text& text) {
    const std::string utf8 = Cp936ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

}  // namespace platform
