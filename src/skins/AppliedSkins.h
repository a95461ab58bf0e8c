// Which heroes have a skin in the game, as the list and its record say, and
// what that means beside the catalogue: the applied mark of each hero
// (appliedSkin) follows the list, and an applied archive that holds files
// another hero's archive holds too is told to the user.
#pragma once

#include <vector>

#include "base/Text.h"
#include "skins/ArchiveRecord.h"

class HeroDatabase;

// appliedSkin of every hero set to the skin its line lists, 0 for the rest.
void SetAppliedMarks(HeroDatabase& database, const std::vector<ListedSkin>& skins);
// The same from the list of `gameDirectory` as it stands; nothing when the
// list cannot be read. False then.
bool SyncAppliedMarks(HeroDatabase& database, const Text& gameDirectory);

// The key under which two entry paths are the same file for the game: ASCII
// letters in lower case and '\' as '/', character by character (the second
// byte of a double-byte character is never folded).
Text EntryPathKey(const Text& path);

// Another hero's listed archive that holds files `archive` holds too.
struct ArchiveOverlap {
    Text hero;  // the archive's name for a line of no hero
    int files = 0;
};

// The overlaps of the archive `skin.archive` in Game with the archives of
// the other heroes' lines of `listed`, in list order. Folders are not files.
std::vector<ArchiveOverlap> FindArchiveOverlaps(const Text& gameDirectory, const ListedSkin& skin,
                                                const std::vector<ListedSkin>& listed);
// 注意：覆盖了NAME 的 N 个文件
Text OverlapText(const ArchiveOverlap& overlap);
