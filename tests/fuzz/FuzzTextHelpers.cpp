// Every text primitive and helper on arbitrary bytes: the input is cut into a
// text, two markers and two numbers, and each result is checked against what
// the helpers promise.
#include <cstdint>
#include <cstdlib>

#include "base/TextHelpers.h"
#include "platform/CodePage.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int start = static_cast<std::int8_t>(data[0]);
    const int count = static_cast<std::int8_t>(data[1]);
    const Bytes bytes(data + 2, data + size);
    // Pieces separated by zero bytes: the text, then two markers.
    std::vector<Text> parts(3);
    std::size_t part = 0;
    for (std::uint8_t b : bytes) {
        if (b == 0) {
            if (++part == parts.size()) break;
        } else {
            parts[part] += static_cast<char>(b);
        }
    }
    const Text& text = parts[0];
    const Text& a = parts[1];
    const Text& b = parts[2];

    for (bool ignoreCase : {false, true}) {
        const int p = FindText(text, a, start, ignoreCase);
        Check(p == -1 || (p >= 1 && static_cast<std::size_t>(p) <= text.size()));
        if (p > 0 && !ignoreCase) Check(text.compare(p - 1, a.size(), a) == 0);
        const Text between = ExtractBetween(text, a, b, start, ignoreCase);
        Check(between.size() <= text.size());
    }
    const int last = FindTextReverse(text, a);
    Check(last == -1 || text.compare(last - 1, a.size(), a) == 0);
    Check(MidText(text, start, count).size() <= text.size());
    Check(LeftText(text, count).size() <= text.size());
    Check(RightText(text, count).size() <= text.size());
    Check(TrimSpaces(text).size() <= text.size());
    Check(RemoveSpaces(text).size() <= TrimSpaces(text).size());
    Check(ToLowerAscii(text).size() == text.size());
    const bool caseSensitive = count % 2 == 0;
    const Text replaced = ReplaceText(text, a, b, start, count, caseSensitive);
    if (a == b && caseSensitive) Check(replaced == text);  // without case, "X" may become "x"
    const std::vector<Text> pieces = SplitText(text, a);
    for (const Text& piece : pieces) Check(piece.size() <= text.size());
    (void)TextToInteger(text);
    (void)FillPlaceholders(text, FillOptions{count, start, false}, {{a, b}, {b, a}});
    const Text converted = Utf8ToGbk(bytes);
    Check(converted.find('\0') == Text::npos);
    (void)ValueAfterColon(text);
    (void)HasCookie(SplitText(text, ";"), CookieName(a));
    Check(BytesToText(TextToBytes(text)) == text);
    return 0;
}
