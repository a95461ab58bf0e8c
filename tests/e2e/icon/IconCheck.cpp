// Reads skinhelper.exe as a data file, as Explorer does, and checks its icon:
// icon group 1 holds square images of 16, 32, 48 and 256 pixels, each one
// present and decodable, and the system picks each size from the group.
#include <windows.h>

#include <cstdio>
#include <set>

namespace {

#pragma pack(push, 2)
// Packing to 2 bytes makes an entry 14 bytes, as it is stored in the resource. Default alignment
// would pad it to 16, and each entry after the first would be read from the wrong place.
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

int Fail(const char* what) {
    std::fprintf(stderr, "icon check: %s (error %lu)\n", what, GetLastError());
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return Fail("usage: icon_check PROGRAM");
    HMODULE program = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!program) return Fail("the program cannot be loaded as a data file");
    HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    if (!found) return Fail("no icon group 1");
    const DWORD size = SizeofResource(program, found);
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(program, found)));
    const auto* header = reinterpret_cast<const GroupHeader*>(directory);
    // The tests run left to right: the size must cover the header before type and count are read,
    // and count then sets the size needed. Four images need 6 + 4 * 14 = 62 bytes.
    if (!directory || size < sizeof(GroupHeader) || header->type != 1 ||
        size < sizeof(GroupHeader) + header->count * sizeof(GroupEntry))
        return Fail("the icon group is malformed");
    const auto* entries = reinterpret_cast<const GroupEntry*>(directory + sizeof(GroupHeader));

    std::set<int> sizes;
    for (int i = 0; i < header->count; ++i) {
        const GroupEntry& e = entries[i];
        // A byte cannot hold 256, so the directory stores that size as 0.
        const int width = e.width ? e.width : 256, height = e.height ? e.height : 256;
        if (width != height) return Fail("an image is not square");
        HRSRC image = FindResourceW(program, MAKEINTRESOURCEW(e.id), MAKEINTRESOURCEW(3));  // RT_ICON
        if (!image || SizeofResource(program, image) != e.bytes) return Fail("an image of the group is missing");
        auto* bits = static_cast<BYTE*>(LockResource(LoadResource(program, image)));
        HICON icon = CreateIconFromResourceEx(bits, e.bytes, TRUE, 0x00030000, width, height, LR_DEFAULTCOLOR);
        if (!icon) return Fail("an image does not decode");
        ICONINFO info = {};
        BITMAP bitmap = {};
        GetIconInfo(icon, &info);
        // A monochrome icon has no colour bitmap, and its mask stacks two images, so its height is
        // doubled. Only the width is compared below. GetIconInfo hands over copies of both
        // bitmaps, which DestroyIcon does not free.
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        DestroyIcon(icon);
        if (bitmap.bmWidth != width) return Fail("an image decodes to another size");
        // Images of one size at several colour depths collapse to one element here, and sizes
        // beyond the four wanted ones are accepted.
        sizes.insert(width);
    }
    for (int wanted : {16, 32, 48, 256}) {
        if (!sizes.count(wanted)) {
            std::fprintf(stderr, "icon check: no %d px image\n", wanted);
            return 1;
        }
        // What the shell and the window manager pick for that size.
        const int id = LookupIconIdFromDirectoryEx(directory, TRUE, wanted, wanted, LR_DEFAULTCOLOR);
        // The lookup returns a resource id, not an index, so the entries are searched for it. An
        // id of 0, a failed lookup, counts as a wrong pick unless an entry carries it.
        bool exact = false;
        for (int i = 0; i < header->count; ++i)
            if (entries[i].id == id && (entries[i].width ? entries[i].width : 256) == wanted) exact = true;
        if (!exact) {
            std::fprintf(stderr, "icon check: the %d px lookup picks another image\n", wanted);
            return 1;
        }
    }
    std::printf("icon group 1: %d images, 16 32 48 256 px\n", header->count);
    FreeLibrary(program);
    return 0;
}
