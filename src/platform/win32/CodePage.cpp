#include "platform/CodePage.h"

#include <windows.h>

namespace platform {
namespace {

constexpr UINT kGbk = 936;

std::wstring ToWide(UINT codePage, const char* data, int size) {
    if (size <= 0) return std::wstring();
    const int units = MultiByteToWideChar(codePage, 0, data, size, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(codePage, 0, data, size, wide.data(), units);
    return wide;
}

// `usedDefault`, when given (never for UTF-8, which refuses it), tells
// whether a character had no form in the code page.
std::string FromWide(UINT codePage, DWORD flags, const std::wstring& wide, BOOL* usedDefault = nullptr) {
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, usedDefault);
    if (bytes <= 0) return std::string();
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

}  // namespace

Text Utf8ToCp936(const Bytes& utf8) {
    const std::wstring wide =
        ToWide(CP_UTF8, reinterpret_cast<const char*>(utf8.data()), static_cast<int>(utf8.size()));
    return CutAtZero(FromWide(kGbk, WC_COMPOSITECHECK, wide));
}

std::string Cp936ToUtf8(const Text& text) {
    return FromWide(CP_UTF8, 0, ToWide(kGbk, text.data(), static_cast<int>(text.size())));
}

bool IsValidCp936(const Text& text) {
    if (text.empty()) return true;
    return MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0) > 0;
}

std::wstring Cp936ToWide(const Text& text) { return ToWide(kGbk, text.data(), static_cast<int>(text.size())); }

Text WideToCp936(const std::wstring& wide) { return CutAtZero(FromWide(kGbk, 0, wide)); }

bool WideToCp936Exact(const std::wstring& wide, Text& text) {
    // Without WC_NO_BEST_FIT_CHARS, 'ï' would quietly become 'i' and name
    // another folder; with it, anything unmapped is the default character.
    BOOL usedDefault = FALSE;
    const std::string converted = FromWide(kGbk, WC_NO_BEST_FIT_CHARS, wide, &usedDefault);
    text = CutAtZero(converted);
    return !usedDefault && text.size() == converted.size() && (wide.empty() || !converted.empty());
}

bool Utf8ToCp936Exact(const std::string& utf8, Text& text) {
    // Invalid UTF-8 becomes U+FFFD, which code page 936 lacks: reported below.
    return WideToCp936Exact(ToWide(CP_UTF8, utf8.data(), static_cast<int>(utf8.size())), text);
}

}  // namespace platform
