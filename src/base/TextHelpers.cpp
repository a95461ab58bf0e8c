/*
 * Cuts values out of texts and fills templates by way of FindText and its relatives, so positions
 * are 1-based byte counts and -1 means not found.
 */
#include "base/TextHelpers.h"

namespace {

// "#引号" in code page 936.
const Text kQuoteToken = "#\xD2\xFD\xBA\xC5";

}  // namespace

Text ExtractBetween(const Text& text, const Text& startMarker, const Text& endMarker, int start, bool ignoreCase) {
    const Text open = ReplaceText(startMarker, kQuoteToken, "\"");
    const Text close = ReplaceText(endMarker, kQuoteToken, "\"");
    int p = FindText(text, open, start, ignoreCase);
    if (p != -1) p += static_cast<int>(open.size());
    // With "a=1;" and the markers "a=" and ";", `p` moves from 1 to 3 and `q` is 4, which cuts out
    // "1". After a missing start marker this search begins at position 1, and the next line
    // discards its result.
    const int q = FindText(text, close, p, ignoreCase);
    if (p == -1 || q == -1) return Text();
    return MidText(text, p, q - p);
}

Text FillPlaceholders(const Text& tmpl, std::initializer_list<Placeholder> pairs) {
    return FillPlaceholders(tmpl, FillOptions{}, pairs);
}

Text FillPlaceholders(const Text& tmpl, const FillOptions& options, std::initializer_list<Placeholder> pairs) {
    Text result = tmpl;
    const int start = options.start == 0 ? 1 : options.start;
    for (const Placeholder& pair : pairs) {
        if (pair.first.empty()) continue;
        result = ReplaceText(result, pair.first, pair.second, start, options.count, options.caseSensitive);
    }
    return result;
}

Text ValueAfterColon(const Text& line) {
    const int p = FindText(line, ":");
    if (p == -1) return Text();
    // For "Host: x" `p` is 5 of 7 bytes, so the last 2 are taken and trimmed to "x".
    return TrimSpaces(RightText(line, static_cast<int>(line.size()) - p));
}

Text CookieName(const Text& item) {
    const int p = FindText(item, "=");
    return TrimSpaces(p == -1 ? item : LeftText(item, p - 1));
}

bool HasCookie(const std::vector<Text>& items, const Text& name) {
    for (const Text& item : items)
        if (CookieName(item) == name) return true;
    return false;
}
