// skinhelper-cli apply: the apply button's steps for one hero and skin, with
// the status texts the skin panel would show on standard output and the
// progress line on standard error. The status is 0 only when the skin's
// archive is listed in the game's archive list. Also the catalogue opening and
// the hero lookup that the commands on a game folder share.
#include <atomic>
#include <cctype>

#include "catalog/HeroDatabase.h"
#include "cli/Commands.h"
#include "net/BackgroundDownload.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "skins/AppliedSkins.h"
#include "skins/SkinApply.h"

namespace {

const char kUsage[] =
    "usage: skinhelper-cli apply --game DIR [--catalogue FILE] HERO SKIN   (HERO a name or a record number)\n";

bool IsNumber(const Text& text) {
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

int FindCliHero(HeroDatabase& database, const Text& hero) {
    for (const HeroListEntry& entry : database.BuildFullHeroList())
        if (IsNumber(hero) ? entry.recordNumber == TextToInteger(hero) : entry.name == hero) return entry.recordNumber;
    return 0;
}

bool OpenCliCatalogue(const CommandLine& line, const Settings& settings, HeroDatabase& database) {
    const Text path = line.Option("catalogue", platform::ProgramDirectory() + "\\" + kCatalogueFileName);
    if (!database.Open(path, settings.cataloguePassword)) {
        PrintError("skinhelper-cli: " + path + ": " + DescribeCatalogueError(database.LastError()) + "\n");
        return false;
    }
    // A list that cannot be read leaves the marks as the catalogue has them.
    const Text game = line.Option("game");
    if (!game.empty()) SyncAppliedMarks(database, game);
    return true;
}

namespace {

// The status texts the skin panel would show, one line each.
class PrintingObserver : public ApplyObserver {
public:
    void Marked(int, int, const Text& status) override { PrintOut(status + "\n"); }
    void Status(const Text& text) override { PrintOut(text + "\n"); }
    void Ended(bool isListed) override { listed = isListed; }
    std::atomic<bool> listed{false};
};

}  // namespace

int RunApply(const CommandLine& line, const Settings& settings) {
    const Text game = line.Option("game");
    if (line.positionals.size() != 3 || game.empty() || !IsNumber(line.positionals[2])) {
        PrintError(Gbk(kUsage));
        return 2;
    }
    HeroDatabase database;
    if (!OpenCliCatalogue(line, settings, database)) return 1;
    const int record = FindCliHero(database, line.positionals[1]);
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

    BackgroundDownload downloads;
    downloads.Create(settings);
    PrintingObserver observer;
    Services services;
    services.settings = settings;
    services.startDownload = [&downloads](const DownloadRequest& request) { return downloads.Add(request); };
    services.cancelDownload = [&downloads](int timeoutMs) { return downloads.Cancel(timeoutMs); };
    SkinApplier applier(database, services, observer);

    SkinChoice choice;
    choice.record = record;
    choice.skin = skin;
    choice.gameDirectory = game;
    choice.apiHost = services.settings.apiHost;
    applier.Start(choice);
    // The panel's timer: one progress line a second while the archive downloads.
    while (!applier.WaitUntilIdle(1000))
        if (!downloads.WaitUntilIdle(0)) PrintError(downloads.ReadProgress().line + "\n");
    downloads.WaitUntilIdle(60000);
    // The apply's and the downloader's threads are joined before main
    // returns, so exit's clean-up never runs beside them.
    applier.Stop();
    downloads.Stop();
    return observer.listed ? 0 : 1;
}
