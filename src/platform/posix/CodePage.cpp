#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8 as Windows does with flags 0: each invalid or truncated
// sequence, overlong form or surrogate becomes U+FFFD.
std::u32string DecodeUtf8(const Bytes& in) {
    std::u32string out;
    std::size_t i = 0;
    while (i < in.size()) {
        const std::uint8_t b = in[i];
        int extra = 0;
        char32_t cp = 0, min = 0;
        if (b < 0x80) {
            out += b;
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (; j < in.size() && j <= i + extra && (in[j] & 0xC0) == 0x80; ++j) cp = (cp << 6) | (in[j] & 0x3F);
        if (j != i + 1 + extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += kReplacement;
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        out += cp;
        i = j;
    }
    return out;
}

// Runs iconv over `in`; `onInvalid` decides what stands for an input unit
// that the target cannot take (`unit` bytes long).
template <typename OnInvalid>
std::string Convert(const char* to, const char* from, const std::string& in, std::size_t unit,
                    OnInvalid onInvalid) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out;
    char buffer[1024];
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            const std::size_t skip = std::min(unit, left);
            out += onInvalid(src, skip);
            src += skip;
            left -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

// UTF-8 to code page 936; `lost` counts the characters that had no form
// there (invalid UTF-8 decodes to U+FFFD, which code page 936 lacks).
std::string ToCp936(const Bytes& utf8, int& lost) {
    const std::u32string points = DecodeUtf8(utf8);
    const std::string utf32(reinterpret_cast<const char*>(points.data()), points.size() * sizeof(char32_t));
    // Windows writes its default character '?' for each UTF-16 unit it cannot
    // convert: two for a character beyond the Basic Multilingual Plane.
    return Convert("CP936", "UTF-32LE", utf32, 4, [&lost](const char* at, std::size_t) {
        char32_t cp;
        std::memcpy(&cp, at, sizeof cp);
        ++lost;
        return cp > 0xFFFF ? "??" : "?";
    });
}

}  // namespace

Text Utf8ToCp936(const Bytes& utf8) {
    int lost = 0;
    return CutAtZero(ToCp936(utf8, lost));
}

bool Utf8ToCp936Exact(const std::string& utf8, Text& text) {
    int lost = 0;
    const std::string converted = ToCp936(Bytes(utf8.begin(), utf8.end()), lost);
    text = CutAtZero(converted);
    // Nothing at all comes out when the converter cannot be opened.
    return lost == 0 && text.size() == converted.size() && (utf8.empty() || !converted.empty());
}

std::string Cp936ToUtf8(const Text& text) {
    // An invalid byte pair of code page 936 stands for itself where it is
    // ASCII and for U+FFFD otherwise, so the output is always valid UTF-8.
    return Convert("UTF-8", "CP936", text, 1, [](const char* at, std::size_t) {
        return static_cast<unsigned char>(*at) < 0x80 ? std::string(1, *at) : std::string("\xEF\xBF\xBD");
    });
}

bool IsValidCp936(const Text& text) {
    bool valid = true;
    const std::string converted = Convert("UTF-8", "CP936", text, 1, [&valid](const char*, std::size_t) {
        valid = false;
        return std::string();
    });
    // Nothing at all comes out when the converter cannot be opened.
    return valid && (text.empty() || !converted.empty());
}

}  // namespace platform
