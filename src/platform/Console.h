// Command-line arguments and terminal output as code-page-936 texts.
// Linux speaks UTF-8 here, Windows UTF-16.
#pragma once

#include <cstdio>
#include <filesystem>
#include <vector>

#include "net/Text.h"

namespace platform {

#ifdef _WIN32
using ArgChar = wchar_t;
#else
using ArgChar = char;
#endif

// The arguments after the program's name.
std::vector<Text> ArgumentTexts(int argc, ArgChar** argv);

// Writes a text to stdout or stderr in the terminal's encoding.
void WriteText(std::FILE* stream, const Text& text);

// A path of ours (backslash-separated, code page 936) as the system's path.
std::filesystem::path NativePath(const Text& path);
Text PathText(const std::filesystem::path& path);

}  // namespace platform
