// Conversion between code-page-936 texts and the encodings of the operating
// system: UTF-8 (Linux arguments, file names, terminal; network documents)
// and UTF-16 (the W functions of Windows). Code page 936 is always named
// explicitly, so the program works whatever the system's ANSI code page is.
#pragma once

#include <string>

#include "base/Text.h"

namespace platform {

// UTF-8 to code page 936 through UTF-16; characters that code page 936 cannot
// represent, and invalid UTF-8, become '?'. Ends at the first zero byte.
Text Utf8ToCp936(const Bytes& utf8);
Text Utf8ToCp936(const std::string& utf8);
std::string Cp936ToUtf8(const Text& text);
// Whether every byte of `text` belongs to a character of code page 936 (no
// lead byte without a valid second byte, no unassigned byte). Anything else
// converts lossily, so two different texts could name one file.
bool IsValidCp936(const Text& text);

// As Utf8ToCp936, and false when something was lost on the way: a character
// that code page 936 has no form for (an emoji, Hangul, a letter Windows
// would only "best fit"), or invalid UTF-8. Such a text holds '?' in its
// place and names something other than was meant: a path of it must be
// refused, never used.
bool Utf8ToCp936Exact(const std::string& utf8, Text& text);

// For the twins: a converted text ends at its first zero byte.
Text CutAtZero(std::string s);

#ifdef _WIN32
std::wstring Cp936ToWide(const Text& text);
Text WideToCp936(const std::wstring& wide);
// As WideToCp936, false when a character had no code-page-936 form (an
// unpaired surrogate included).
bool WideToCp936Exact(const std::wstring& wide, Text& text);
#endif

}  // namespace platform

// A code-page-936 text from a UTF-8 literal of our sources: the sources stay
// UTF-8 for every compiler, the program's texts stay code page 936.
inline Text Gbk(const char* utf8) {
    return platform::Utf8ToCp936(std::string(utf8));
}

// UTF-8 bytes to a code-page-936 text; unrepresentable characters become the
// system's default character and the text ends at the first zero byte.
inline Text Utf8ToGbk(const Bytes& utf8) {
    return platform::Utf8ToCp936(utf8);
}
