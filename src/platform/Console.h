// Command-line arguments and terminal output as code-page-936 texts.
// Linux speaks UTF-8 here, Windows UTF-16.
#pragma once

#include <cstdio>
#include <vector>

#include "base/Text.h"

namespace platform {

#ifdef _WIN32
using ArgChar = wchar_t;
#else
using ArgChar = char;
#endif

// The arguments after the program's name. `exact`, when given, receives for
// each one whether it came through whole (Utf8ToCp936Exact).
std::vector<Text> ArgumentTexts(int argc, ArgChar** argv, std::vector<bool>* exact = nullptr);

// Writes a text to stdout or stderr in the terminal's encoding.
void WriteText(std::FILE* stream, const Text& text);

}  // namespace platform
