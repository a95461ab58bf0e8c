#include "base/Text.h"

#include <algorithm>
#include <limits>

namespace {

// Code page 936's lead bytes. 0x80 (the euro sign) and 0xFF stand alone: taking
// 0x80 for a lead byte would swallow the byte after it, a closing quote or a
// separator of a name cut from a share page.
bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Does `needle` stand in `text` at byte `at`? Case folding touches single-byte
// characters only: the second byte of a double-byte character may fall in the
// ASCII letter range and must still match exactly.
bool MatchesAt(const Text& text, std::size_t at, const Text& needle, bool ignoreCase) {
    if (at + needle.size() > text.size()) return false;
    if (!ignoreCase) return text.compare(at, needle.size(), needle) == 0;
    for (std::size_t j = 0; j < needle.size();) {
        if (IsLeadByte(static_cast<unsigned char>(needle[j])) && j + 1 < needle.size()) {
            if (text[at + j] != needle[j] || text[at + j + 1] != needle[j + 1]) return false;
            j += 2;
        } else {
            if (FoldAscii(text[at + j]) != FoldAscii(needle[j])) return false;
            ++j;
        }
    }
    return true;
}

bool IsSpaceAt(const Text& text, std::size_t i, int width) {
    if (width == 1) return text[i] == ' ';
    return static_cast<unsigned char>(text[i]) == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

}  // namespace

int CharWidthAt(const Text& text, std::size_t i) {
    return (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
}

int FindText(const Text& text, const Text& needle, int start, bool ignoreCase) {
    if (start < 1) start = 1;
    if (static_cast<std::size_t>(start) > text.size()) return -1;
    if (needle.empty()) return 1;
    const std::size_t first = static_cast<std::size_t>(start - 1);
    for (std::size_t i = 0; i < text.size(); i += CharWidthAt(text, i)) {
        // A lead byte without its second byte ends the text.
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 == text.size()) break;
        if (i >= first && MatchesAt(text, i, needle, ignoreCase)) return static_cast<int>(i + 1);
    }
    return -1;
}

int FindTextReverse(const Text& text, const Text& needle) {
    if (needle.empty()) return -1;
    int last = -1;
    for (std::size_t i = 0; i < text.size(); i += CharWidthAt(text, i)) {
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 == text.size()) break;
        if (MatchesAt(text, i, needle, false)) last = static_cast<int>(i + 1);
    }
    return last;
}

Text LeftText(const Text& text, int count) {
    if (count <= 0) return Text();
    return text.substr(0, static_cast<std::size_t>(count));
}

Text RightText(const Text& text, int count) {
    if (count <= 0) return Text();
    const std::size_t n = std::min(static_cast<std::size_t>(count), text.size());
    return text.substr(text.size() - n);
}

Text MidText(const Text& text, int start, int count) {
    if (start < 1 || static_cast<std::size_t>(start) > text.size() || count <= 0) return Text();
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

Text TrimSpaces(const Text& text) {
    // Walk characters so that "A1 A1" is only taken for a space where it really
    // is one character, not the tail of one character and the head of the next.
    std::size_t begin = 0, end = 0;
    bool seenOther = false;
    for (std::size_t i = 0; i < text.size();) {
        const int width = CharWidthAt(text, i);
        if (!IsSpaceAt(text, i, width)) {
            if (!seenOther) begin = i;
            seenOther = true;
            end = i + width;
        }
        i += width;
    }
    return seenOther ? text.substr(begin, end - begin) : Text();
}

Text RemoveSpaces(const Text& text) {
    Text out;
    for (std::size_t i = 0; i < text.size();) {
        const int width = CharWidthAt(text, i);
        if (!IsSpaceAt(text, i, width)) out.append(text, i, width);
        i += width;
    }
    return out;
}

Text ToLowerAscii(const Text& text) {
    Text out = text;
    for (std::size_t i = 0; i < out.size();) {
        const int width = CharWidthAt(out, i);
        if (width == 1) out[i] = FoldAscii(out[i]);
        i += width;
    }
    return out;
}

Text ReplaceText(const Text& text, const Text& search, const Text& replacement, int start, int count,
                 bool caseSensitive) {
    if (text.empty() || search.empty() || count == 0) return text;
    if (start < 1) start = 1;
    if (static_cast<std::size_t>(start) > text.size()) return text;
    Text out;
    std::size_t copied = 0;  // bytes of `text` already in `out`
    int from = start;
    for (int done = 0; count < 0 || done < count; ++done) {
        const int p = FindText(text, search, from, !caseSensitive);
        if (p < 0) break;
        const std::size_t at = static_cast<std::size_t>(p - 1);
        out.append(text, copied, at - copied);
        out += replacement;
        copied = at + search.size();
        from = static_cast<int>(copied + 1);
    }
    out.append(text, copied, Text::npos);
    return out;
}

std::vector<Text> SplitText(const Text& text, const Text& delimiter) {
    std::vector<Text> pieces;
    if (text.empty()) return pieces;
    if (delimiter.empty()) return {text};
    std::size_t begin = 0;
    while (begin < text.size()) {
        const int p = FindText(text, delimiter, static_cast<int>(begin + 1));
        if (p < 0) break;
        pieces.push_back(text.substr(begin, static_cast<std::size_t>(p - 1) - begin));
        begin = static_cast<std::size_t>(p - 1) + delimiter.size();
    }
    if (begin < text.size()) pieces.push_back(text.substr(begin));
    return pieces;
}

std::int64_t TextToInteger(const Text& text) {
    // Fold the full-width forms: A1 A1 is the ideographic space, A3 A1..A3 FE
    // are the full-width forms of ASCII 0x21..0x7E.
    Text folded;
    for (std::size_t i = 0; i < text.size();) {
        const int width = CharWidthAt(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto trail = width == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (width == 2 && lead == 0xA1 && trail == 0xA1)
            folded += ' ';
        else if (width == 2 && lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
            folded += char(trail - 0xA1 + 0x21);
        else
            folded.append(text, i, width);
        i += width;
    }
    std::size_t i = 0;
    while (i < folded.size() && (folded[i] == ' ' || (folded[i] >= '\t' && folded[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < folded.size() && (folded[i] == '+' || folded[i] == '-')) negative = folded[i++] == '-';
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;  // accumulated as a negative number so that the minimum fits
    for (; i < folded.size() && folded[i] >= '0' && folded[i] <= '9'; ++i) {
        const int digit = folded[i] - '0';
        if (value < (-kMax - 1 + digit) / 10) {
            value = -kMax - 1;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == -kMax - 1 ? kMax : -value;
}

Text BytesToText(const Bytes& bytes) {
    Text out;
    for (std::uint8_t b : bytes) {
        if (b == 0) break;
        out += static_cast<char>(b);
    }
    return out;
}

Bytes TextToBytes(const Text& text) {
    return Bytes(text.begin(), text.end());
}
