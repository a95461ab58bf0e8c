// skinhelper-cli restore: the restore button of the skin panel: one hero's
// line removed from the game's archive list, its archive left in Game, its
// mark back to 0. The status is 0 when the list was written.
#include "catalog/HeroDatabase.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "skins/SkinApply.h"

namespace {

// The status line's text on standard output, a failure on standard error.
class RestoreObserver : public ApplyObserver {
public:
    void Restored(int, const Text& status) override { PrintOut(status + "\n"); }
    void Status(const Text& text) override { PrintError(text + "\n"); }
};

}  // namespace

int RunRestore(const CommandLine& line, const Settings& settings) {
    const Text game = line.Option("game");
    if (line.positionals.size() != 2 || game.empty()) {
        PrintError(
            Gbk("usage: skinhelper-cli restore --game DIR [--catalogue FILE] HERO   (HERO a name or a record "
                "number)\n"));
        return 2;
    }
    HeroDatabase database;
    if (!OpenCliCatalogue(line, settings, database)) return 1;
    const int record = FindCliHero(database, line.positionals[1]);
    if (record == 0) {
        PrintError("skinhelper-cli: no hero \"" + line.positionals[1] + "\" in the catalogue\n");
        return 2;
    }
    Services services;
    services.settings = settings;
    RestoreObserver observer;
    SkinApplier applier(database, services, observer);
    return applier.Restore(game, record) ? 0 : 1;
}
