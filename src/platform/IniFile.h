// Private-profile INI files: GetPrivateProfileString / WritePrivateProfileString
// on Windows, the same semantics on Linux (sections and keys match without
// regard to ASCII case, values are trimmed, the first of duplicate keys wins,
// a write keeps every other line of the file).
#pragma once

#include "base/Text.h"

namespace platform {

Text ReadIniText(const Text& path, const Text& section, const Text& key, const Text& fallback = Text());
bool WriteIniText(const Text& path, const Text& section, const Text& key, const Text& value);

// The folder of the running executable, without a trailing backslash.
Text ProgramDirectory();

}  // namespace platform
