// skinhelper-cli apply: the apply button's steps for one hero and skin, with
// the status texts the skin panel would show on standard output and the
// progress line on standard error. The status is 0 only when the skin's
// archive is listed in the game's archive list.
#include <atomic>
#include <cctype>

#include "app/Downloads.h"
#include "app/Globals.h"
#include "catalog/HeroDatabase.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "skins/SkinApply.h"

namespace {

const char kUsage[] = "usage: skinhelper-cli apply --game DIR [--catalogue FILE] HERO SKIN   (HERO a name or a record number)\n";

bool IsNumber(const Text& text) {
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The record of a hero given by number or by its exact name; 0 when none.
int FindHero(HeroDatabase& database, const Text& hero) {
    for (const HeroListEntry& entry : database.BuildFullHeroList())
        if (IsNumber(hero) ? entry.recordNumber == TextToInteger(hero) : entry.name == hero) return entry.recordNumber;
    return 0;
}

}  // namespace

// Opens the process's catalogue for a command that works on the game folder.
bool OpenCliCatalogue(const CommandLine& line) {
    const Text path = line.Option("catalogue", platform::ProgramDirectory() + "\\sj.edb");
    HeroDatabase& database = TheHeroDatabase();
    if (database.Open(path, CliSettings().cataloguePassword)) return true;
    PrintError("skinhelper-cli: " + path + ": " + DescribeCatalogueError(database.LastError()) + "\n");
    return false;
}

int RunApply(const CommandLine& line) {
    const Text game = line.Option("game");
    if (line.positionals.size() != 3 || game.empty() || !IsNumber(line.positionals[2])) {
        PrintError(Gbk(kUsage));
        return 2;
    }
    CreateGlobals();
    GameDirectory.Set(game);
    if (!OpenCliCatalogue(line)) return 1;
    HeroDatabase& database = TheHeroDatabase();
    const int record = FindHero(database, line.positionals[1]);
    const int skin = static_cast<int>(TextToInteger(line.positionals[2]));
    // The skins the panel would offer for the hero.
    const int skins = record > 0 ? database.ShowHeroSkins(record).skinCount : 0;
    if (record == 0) {
        PrintError("skinhelper-cli: no hero \"" + line.positionals[1] + "\" in the catalogue\n");
        return 2;
    }
    if (skin < 1 || skin > skins) {
        PrintError("skinhelper-cli: the hero has skins 1 to " + std::to_string(skins) + "\n");
        return 2;
    }

    std::atomic<bool> listed{false};
    SetApplyObserver({[](const Text& status) { PrintOut(status + "\n"); },
                      [&listed](bool isListed) { listed = isListed; }});
    SkinChoice choice;
    choice.record = record;
    choice.skin = skin;
    choice.gameDirectory = game;
    choice.apiHost = CliSettings().apiHost;
    StartApply(choice);
    // The panel's timer: one progress line a second while the archive downloads.
    while (!WaitForAppliesToEnd(1000))
        if (!WaitForDownloadToEnd(0)) PrintError(ReadDownloadProgress().line + "\n");
    WaitForDownloadToEnd(60000);
    // The CLI's shutdown: the downloader's and the apply's threads are joined
    // before main returns, so exit's clean-up never runs beside them.
    ReleaseGlobals();
    SetApplyObserver({});
    return listed ? 0 : 1;
}
