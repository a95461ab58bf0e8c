#include "skins/ArchiveName.h"

#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "skins/ArchiveList.h"

namespace {

bool IsReservedDeviceName(const Text& name) {
    // Windows opens a device for these, with any extension after them and
    // spaces before the extension.
    Text base = ToLowerAscii(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const devices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
    for (const char* device : devices)
        if (base == device) return true;
    if (base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0))
        return base[3] >= '0' && base[3] <= '9';
    return false;
}

// A single-byte character that Windows refuses in a name or reads as more
// than a character.
bool IsForbiddenByte(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return true;
    for (const char forbidden : {'\\', '/', ':', '*', '?', '"', '<', '>', '|', '~'})
        if (c == static_cast<unsigned char>(forbidden)) return true;
    return false;
}

}  // namespace

bool IsPlainFileName(const Text& name) {
    if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
    if (!platform::IsValidCp936(name)) return false;
    // Walk characters: the second byte of a double-byte character may be 0x5C
    // or 0x7C and is part of its character, not a separator.
    for (std::size_t i = 0; i < name.size();) {
        const int width = CharWidthAt(name, i);
        if (width == 1 && IsForbiddenByte(static_cast<unsigned char>(name[i]))) return false;
        i += static_cast<std::size_t>(width);
    }
    return FindText(name, "..") == -1 && !IsReservedDeviceName(name);
}

bool IsSkinArchiveName(const Text& name) {
    if (!IsPlainFileName(name)) return false;
    // The program's own files and the game's archives never share a name.
    if (name == kCatalogueFileName) return false;
    const Text lower = ToLowerAscii(name);
    // The list, its backup and whatever else the tool keeps beside it.
    if (lower.compare(0, 14, "clientzips.txt") == 0) return false;
    const Text& defaults = DefaultArchiveList();
    for (const Text& archive : SplitText(defaults, "\r\n"))
        if (lower == ToLowerAscii(archive)) return false;
    return true;
}
