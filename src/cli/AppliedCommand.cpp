// skinhelper-cli applied: the skins the game's archive list holds, as the list
// and its record say once reconciled, the list being the truth.
#include <nlohmann/json.hpp>

#include <map>

#include "catalog/HeroDatabase.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "skins/ArchiveList.h"

using json = nlohmann::ordered_json;

int RunApplied(const CommandLine& line, const Settings& settings) {
    const Text game = line.Option("game");
    if (line.positionals.size() != 1 || game.empty()) {
        PrintError("usage: skinhelper-cli applied --game DIR [--catalogue FILE]\n");
        return 2;
    }
    HeroDatabase database;
    if (!OpenCliCatalogue(line, settings, database)) return 1;
    ArchiveListState state;
    if (!ReadArchiveListState(game, state)) {
        PrintError("skinhelper-cli: " + ArchiveListPath(game) + " cannot be read\n");
        return 1;
    }
    // Each hero's record found in one walk of the catalogue: a list may hold
    // thousands of lines.
    const std::map<Text, int> records = database.Use([](HeroCursor& c) {
        std::map<Text, int> first;
        for (int i = 1; i <= HeroRecordCount; ++i)
            if (c.GoTo(i) && c.CurrentRecordNumber() == i) first.emplace(c.ReadText(HeroRecord::heroName), i);
        return first;
    });
    json skins = json::array();
    for (std::size_t i = 0; i < state.skins.size(); ++i) {
        const ListedSkin& skin = state.skins[i];
        const auto record = skin.hero.empty() ? records.end() : records.find(skin.hero);
        skins.push_back({{"record", record == records.end() ? 0 : record->second},
                         {"hero", platform::Cp936ToUtf8(skin.hero)},
                         {"skin", skin.skin},
                         {"archive", platform::Cp936ToUtf8(skin.archive)},
                         {"line", state.lines[i]}});
    }
    PrintJson(skins);
    return 0;
}
