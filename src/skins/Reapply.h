// After a game update: the player's choices that the game's new list no
// longer holds, their archives checked, the whole ones listed again on top of
// the game's list in the order they were chosen, the others named with why.
#pragma once

#include <functional>
#include <vector>

#include "base/Text.h"
#include "skins/ArchiveList.h"

// The choices of `state` that the list does not hold.
std::vector<ListedSkin> UnlistedChoices(const ArchiveListState& state);
// Those whose archive is still in Game with its recorded size: what one click
// may list again without a download.
std::vector<ListedSkin> RestorableChoices(const Text& gameDirectory, const ArchiveListState& state);

// Why the archive of `choice` cannot be listed again ("皮肤文件不存在",
// "皮肤文件已被改动", "压缩包损坏：…"); empty when it is whole.
Text ChoiceArchiveProblem(const Text& gameDirectory, const ListedSkin& choice);

struct ReapplyOutcome {
    ListedSkin choice;
    bool listed = false;
    Text reason;  // why it is not listed
};
struct Reapply {
    bool read = false;                     // the list and its record could be read
    bool written = false;                  // the list was written (or needed no write)
    Text reason;                           // why it was not written
    std::vector<ReapplyOutcome> outcomes;  // every unlisted choice, in the order chosen
    ArchiveListState state;                // afterwards
    bool AllListed() const;
};

// Checks the archive of every unlisted choice (the zip check included) and
// lists the whole ones again in one write. `progress(done, total)` after each
// check. Nothing is downloaded.
Reapply ReapplyChoices(const Text& gameDirectory, const std::function<void(int, int)>& progress = {});
