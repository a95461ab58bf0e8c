// skinhelper-cli reapply: the one click after a game update. Each hero listed
// again is printed on standard output, each that is not on standard error
// with why; the marks follow the list.
#include "catalog/HeroDatabase.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "skins/AppliedSkins.h"
#include "skins/Reapply.h"
#include "skins/SkinApply.h"

int RunReapply(const CommandLine& line, const Settings& settings) {
    const Text game = line.Option("game");
    if (line.positionals.size() != 1 || game.empty()) {
        PrintError("usage: skinhelper-cli reapply --game DIR [--catalogue FILE]\n");
        return 2;
    }
    HeroDatabase database;
    if (!OpenCliCatalogue(line, settings, database)) return 1;
    const Reapply result = ReapplyChoices(game);
    if (!result.read) {
        PrintError("skinhelper-cli: " + ArchiveListPath(game) + " cannot be read\n");
        return 1;
    }
    for (const ReapplyOutcome& outcome : result.outcomes) {
        if (outcome.listed)
            PrintOut(Gbk("已恢复：") + outcome.choice.hero + "\n");
        else
            PrintError(outcome.choice.hero + Gbk("：") + outcome.reason + "\n");
    }
    if (!result.written) PrintError(WithReason(ListWriteFailedText(), result.reason) + "\n");
    SetAppliedMarks(database, result.state.skins);
    return result.AllListed() ? 0 : 1;
}
