/*
 * Copies a named raw-data resource out of the process's own executable into bytes the caller owns.
 */
#include <windows.h>

#include "pack/Resources.h"

namespace pack {

Bytes LoadResourceBytes(const char* name) {
    HRSRC found = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!found) return Bytes();
    HGLOBAL loaded = LoadResource(nullptr, found);
    const DWORD size = SizeofResource(nullptr, found);
    const auto* data = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
    // A failed load gives empty bytes, just like an unknown name.
    return data ? Bytes(data, data + size) : Bytes();
}

}  // namespace pack
