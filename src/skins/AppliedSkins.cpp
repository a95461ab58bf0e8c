/*
 * Carries the skins of the archive list over to the hero database, and counts the files that one
 * skin's archive shares with those of other heroes. Entry names are compared only after
 * EntryPathKey has brought them to one form, so differences in case or slashes do not hide a
 * shared file.
 */
#include "skins/AppliedSkins.h"

#include <set>

#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "skins/ArchiveList.h"
#include "skins/ZipCheck.h"

namespace {

bool IsFolder(const Text& key) {
    return !key.empty() && key.back() == '/';
}

// A set, so an entry named twice counts once; an unreadable archive gives no keys and therefore no
// overlap.
std::set<Text> FileKeys(const Text& path) {
    std::set<Text> keys;
    std::vector<Text> names;
    if (!ReadZipEntryNames(path, names)) return keys;
    for (const Text& name : names) {
        const Text key = EntryPathKey(name);
        if (!key.empty() && !IsFolder(key)) keys.insert(key);
    }
    return keys;
}

}  // namespace

void SetAppliedMarks(HeroDatabase& database, const std::vector<ListedSkin>& skins) {
    // `skins` is captured by reference, so the callback must not be used after this call returns.
    database.SetAppliedSkins([&skins](const Text& heroName) {
        // The last line that names the hero wins.
        int skin = 0;
        for (const ListedSkin& line : skins)
            if (!line.hero.empty() && line.hero == heroName) skin = line.skin;
        return skin;
    });
}

bool SyncAppliedMarks(HeroDatabase& database, const Text& gameDirectory) {
    ArchiveListState state;
    if (!ReadArchiveListState(gameDirectory, state)) return false;
    SetAppliedMarks(database, state.skins);
    return true;
}

Text EntryPathKey(const Text& path) {
    Text key;
    for (std::size_t i = 0; i < path.size();) {
        const int width = CharWidthAt(path, i);
        if (width == 1) {
            const char c = path[i];
            // "Data\Ahri.DDS" becomes "data/ahri.dds".
            key += c == '\\' ? '/' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        } else {
            key += path.substr(i, static_cast<std::size_t>(width));
        }
        i += static_cast<std::size_t>(width);
    }
    return key;
}

std::vector<ArchiveOverlap> FindArchiveOverlaps(const Text& gameDirectory, const ListedSkin& skin,
                                                const std::vector<ListedSkin>& listed) {
    std::vector<ArchiveOverlap> overlaps;
    const Text folder = gameDirectory + "\\Game\\";
    const std::set<Text> mine = FileKeys(folder + skin.archive);
    if (mine.empty()) return overlaps;
    for (const ListedSkin& other : listed) {
        // The hero's own lines and the same archive under another line are passed over; the latter
        // would share every file with itself.
        if ((!skin.hero.empty() && other.hero == skin.hero) ||
            ToLowerAscii(other.archive) == ToLowerAscii(skin.archive))
            continue;
        int files = 0;
        // With a, b, c in this archive and b, c, d in the other, the count is 2.
        for (const Text& key : FileKeys(folder + other.archive)) files += mine.count(key) ? 1 : 0;
        if (files > 0) overlaps.push_back({other.hero.empty() ? other.archive : other.hero, files});
    }
    return overlaps;
}

Text OverlapText(const ArchiveOverlap& overlap) {
    return Gbk("注意：覆盖了") + overlap.hero + Gbk(" 的 ") + std::to_string(overlap.files) + Gbk(" 个文件");
}
