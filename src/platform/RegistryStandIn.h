// Linux only: the in-memory registry behind platform/Registry.h, which native
// tests fill and inspect. Key paths and value names match without regard to
// ASCII case, and a trailing backslash names the same key, as on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Registry.h"

namespace platform::standin {

void SetRegistryValue(RegistryRoot root, const Text& subkey, const Text& valueName, std::uint32_t type,
                      const Bytes& data);
// A string value as Windows keeps it (UTF-16), given in UTF-8: read back as
// the Win32 backend reads it, in code page 936 and not exact when a
// character has no form there.
void SetRegistryString(RegistryRoot root, const Text& subkey, const Text& valueName, const std::string& utf8);
void DeleteRegistryKey(RegistryRoot root, const Text& subkey);
// How often the backend was asked to open or create a key.
int RegistryOpenCount();

}  // namespace platform::standin
