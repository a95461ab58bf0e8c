// skinhelper-cli clear: the clear-all button: the game's archive list
// restored to its base and every hero's applied mark back to 0. The status is 0 when the list
// was written.
#include "catalog/HeroDatabase.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "skins/AppliedSkins.h"
#include "skins/ArchiveList.h"
#include "skins/SkinApply.h"

int RunClear(const CommandLine& line, const Settings& settings) {
    const Text game = line.Option("game");
    if (line.positionals.size() != 1 || game.empty()) {
        PrintError(Gbk("usage: skinhelper-cli clear --game DIR [--catalogue FILE]\n"));
        return 2;
    }
    HeroDatabase database;
    if (!OpenCliCatalogue(line, settings, database)) return 1;
    const ListWrite written = WriteArchiveList(game, ClearListChange());
    SetAppliedMarks(database, written.state.skins);
    if (!written.written) {
        PrintError(WithReason(ListWriteFailedText(), written.reason) + "\n");
        return 1;
    }
    return 0;
}
