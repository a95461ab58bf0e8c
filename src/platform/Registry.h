// The registry, read the way the game's installer wrote it: keys named by one
// full path whose first component names a predefined root, values returned as
// raw bytes. On Windows this is the real registry (W functions, the 32-bit
// view); on Linux an in-memory stand-in with the same behaviour serves tests.
#pragma once

#include <cstdint>

#include "base/Text.h"
#include "platform/UniqueHandle.h"

namespace platform {

enum class RegistryRoot { None, ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

// The root named by the first component of `path` (up to its first
// backslash) and the rest as `subkey`. Roots match byte for byte, except
// HKEY_CURRENT_CONFIG which matches in any letter case; no backslash, or any
// other name, gives None.
RegistryRoot SplitRegistryPath(const Text& path, Text& subkey);

// An open key; closes itself. Move-only.
void CloseRegistryKey(void* handle);
using RegistryKey = UniqueHandle<void*, CloseRegistryKey>;

// Backend: opens (or with `create`, creates) `subkey` of `root` in the 32-bit
// view, and reads a value: its registry type and data. String-typed data comes
// back as code-page-936 bytes, terminators included, as the A functions give
// it on a Chinese system; other types come back raw. `exact` is false when
// string data held a character without a code-page-936 form ('?' stands for it).
RegistryKey OpenRegistryKey(RegistryRoot root, const Text& subkey, bool create);
bool QueryRegistryValue(const RegistryKey& key, const Text& valueName, std::uint32_t& type, Bytes& data, bool& exact);

}  // namespace platform

// The object through which the program reads the registry; it has no state.
class RegistryReader {
public:
    // The value as text: the bytes up to the first zero byte; empty on any
    // failure. `exact`, when given, is false when a character of the value had
    // no code-page-936 form.
    Text ReadText(const Text& keyPath, const Text& valueName, bool* exact = nullptr) const;
    // The value's raw data; empty when the key or the value cannot be read.
    // `type` receives the type the system reported.
    Bytes ReadValue(const Text& keyPath, const Text& valueName, std::uint32_t& type, bool* exact = nullptr) const;
    // A null key when the path names no root (the system is not asked) or the
    // system refuses.
    platform::RegistryKey OpenKey(const Text& keyPath, bool create) const;
};
