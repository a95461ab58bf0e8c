// Texts and bytes, and the primitives everything else cuts its data with.
//
// A Text is a code-page-936 byte string that never holds a zero byte; lengths
// and positions count bytes and positions are 1-based. A byte of 0x81 to 0xFE
// starts a double-byte character together with the byte after it (0x80, the
// euro sign, and 0xFF are single bytes), and every
// search steps over such a character as one unit, so a match never begins at
// its second byte. Searches answer -1 when nothing is found.
//
// Bytes are length-counted and may hold zero bytes (bodies, files, registry data).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Text = std::string;
using Bytes = std::vector<std::uint8_t>;

// Number of bytes of the character that starts at `i` (0-based): 2 for a lead
// byte with a byte after it, else 1. A lead byte at the very end counts as 1.
int CharWidthAt(const Text& text, std::size_t i);

int FindText(const Text& text, const Text& needle, int start = 1, bool ignoreCase = false);
// Last occurrence; an empty needle gives -1.
int FindTextReverse(const Text& text, const Text& needle);

Text LeftText(const Text& text, int count);
Text RightText(const Text& text, int count);
Text MidText(const Text& text, int start, int count);

// Spaces are 0x20 and the full-width space A1 A1; tabs and line breaks are not.
Text TrimSpaces(const Text& text);
Text RemoveSpaces(const Text& text);
Text ToLowerAscii(const Text& text);

// Replaces occurrences of `search` scanning left to right from `start`, never
// rescanning inserted text; `count` < 0 means all. Without `caseSensitive`,
// ASCII letters match regardless of case.
Text ReplaceText(const Text& text, const Text& search, const Text& replacement, int start = 1, int count = -1,
                 bool caseSensitive = true);

std::vector<Text> SplitText(const Text& text, const Text& delimiter);

// Full-width digits, signs and the ideographic space are folded to ASCII first.
// Out-of-range values saturate instead of wrapping.
std::int64_t TextToInteger(const Text& text);

Text BytesToText(const Bytes& bytes);
Bytes TextToBytes(const Text& text);
