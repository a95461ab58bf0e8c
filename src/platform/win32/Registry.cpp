// The registry through the W functions, in the 32-bit view: the game's
// installer is a 32-bit program, so its keys live where a 32-bit process
// looks, and our 64-bit build must ask for that view explicitly.
#include <windows.h>

#include <cstring>

#include "platform/CodePage.h"
#include "platform/Registry.h"

namespace platform {

namespace {

HKEY RootKey(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users: return HKEY_USERS;
    case RegistryRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case RegistryRoot::None: break;
    }
    return nullptr;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// UTF-16 registry data as code-page-936 bytes, every unit converted, zero
// units included, so a terminator or an embedded zero stays where it was.
// `exact` tells whether every character had a form there (no best fit: a
// letter turned into a look-alike would name another folder).
Bytes WideDataToCp936(const Bytes& data, bool& exact) {
    const int units = static_cast<int>(data.size() / sizeof(wchar_t));
    if (units == 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    std::memcpy(wide.data(), data.data(), static_cast<std::size_t>(units) * sizeof(wchar_t));
    BOOL usedDefault = FALSE;
    WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr, &usedDefault);
    exact = !usedDefault;
    const int bytes = WideCharToMultiByte(936, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    Bytes out(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(936, 0, wide.data(), units, reinterpret_cast<char*>(out.data()), bytes, nullptr, nullptr);
    return out;
}

}  // namespace

RegistryKey OpenRegistryKey(RegistryRoot root, const Text& subkey, bool create) {
    const HKEY rootKey = RootKey(root);
    if (!rootKey) return {};
    const std::wstring wide = Cp936ToWide(subkey);
    HKEY key = nullptr;
    LONG result;
    if (create)
        result = RegCreateKeyExW(rootKey, wide.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE | KEY_WOW64_32KEY,
                                 nullptr, &key, nullptr);
    else
        result = RegOpenKeyExW(rootKey, wide.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key);
    return result == ERROR_SUCCESS ? RegistryKey(key) : RegistryKey();
}

bool QueryRegistryValue(const RegistryKey& key, const Text& valueName, std::uint32_t& type, Bytes& data,
                        bool& exact) {
    exact = true;
    const HKEY handle = static_cast<HKEY>(key.Get());
    if (!handle) return false;
    const std::wstring name = Cp936ToWide(valueName);
    DWORD reported = 0;
    DWORD size = 0;
    LONG result = RegQueryValueExW(handle, name.c_str(), nullptr, &reported, nullptr, &size);
    if (result != ERROR_SUCCESS) return false;
    Bytes buffer(size);
    DWORD got = size;
    result = RegQueryValueExW(handle, name.c_str(), nullptr, &reported, buffer.empty() ? nullptr : buffer.data(), &got);
    type = reported;
    // A value that grew between the two calls fails here rather than being cut.
    if (result != ERROR_SUCCESS) return false;
    buffer.resize(got);
    data = IsStringType(reported) ? WideDataToCp936(buffer, exact) : std::move(buffer);
    return true;
}

void CloseRegistryKey(void* handle) { RegCloseKey(static_cast<HKEY>(handle)); }

}  // namespace platform
