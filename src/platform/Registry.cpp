/*
 * Reads registry values by one full path, leaving the system calls to the backend. The reader's
 * methods build on each other: ReadText takes its bytes from ReadValue, which opens the key
 * through OpenKey, which lets SplitRegistryPath choose the root. A failure on the way comes out as
 * a null key or empty data.
 */
#include "platform/Registry.h"

namespace platform {

namespace {

bool SameIgnoringCase(const Text& a, const char* b) {
    return ToLowerAscii(a) == ToLowerAscii(Text(b));
}

}  // namespace

RegistryRoot SplitRegistryPath(const Text& path, Text& subkey) {
    subkey.clear();
    const std::size_t slash = path.find('\\');
    if (slash == Text::npos) return RegistryRoot::None;
    const Text root = path.substr(0, slash);
    RegistryRoot found = RegistryRoot::None;
    if (root == "HKEY_CLASSES_ROOT")
        found = RegistryRoot::ClassesRoot;
    else if (root == "HKEY_CURRENT_USER")
        found = RegistryRoot::CurrentUser;
    else if (root == "HKEY_LOCAL_MACHINE")
        found = RegistryRoot::LocalMachine;
    else if (root == "HKEY_USERS")
        found = RegistryRoot::Users;
    else if (SameIgnoringCase(root, "HKEY_CURRENT_CONFIG"))
        found = RegistryRoot::CurrentConfig;
    // "HKEY_USERS\a\b" has its slash at 10 and gives "a\b"; "HKEY_USERS\" gives the root with an
    // empty subkey.
    if (found != RegistryRoot::None) subkey = path.substr(slash + 1);
    return found;
}

}  // namespace platform

platform::RegistryKey RegistryReader::OpenKey(const Text& keyPath, bool create) const {
    Text subkey;
    const platform::RegistryRoot root = platform::SplitRegistryPath(keyPath, subkey);
    if (root == platform::RegistryRoot::None) return {};
    return platform::OpenRegistryKey(root, subkey, create);
}

Bytes RegistryReader::ReadValue(const Text& keyPath, const Text& valueName, std::uint32_t& type,
                                bool* exact) const {
    // Set before anything can fail, so a value that cannot be read still reports exact; only a
    // successful query can make it false.
    if (exact) *exact = true;
    const platform::RegistryKey key = OpenKey(keyPath, false);
    if (!key) return {};
    Bytes data;
    bool whole = true;
    if (!platform::QueryRegistryValue(key, valueName, type, data, whole)) return {};
    if (exact) *exact = whole;
    return data;
}

Text RegistryReader::ReadText(const Text& keyPath, const Text& valueName, bool* exact) const {
    // ReadValue needs a place for the type, but it is not checked afterwards: binary data is also
    // taken as text up to its first zero byte.
    std::uint32_t type = platform::kRegSz;
    const Bytes data = ReadValue(keyPath, valueName, type, exact);
    Text text;
    for (std::uint8_t byte : data) {
        if (byte == 0) break;
        text += static_cast<char>(byte);
    }
    return text;
}
