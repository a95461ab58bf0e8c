// skinhelper-cli applied: the skins the game's archive list holds, as the list
// and its record say once reconciled, the list being the truth; then the
// player's choices that the list does not hold.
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
    const auto add = [&](const ListedSkin& skin, int line) {
        const auto record = skin.hero.empty() ? records.end() : records.find(skin.hero);
        skins.push_back({{"record", record == records.end() ? 0 : record->second},
                         {"hero", platform::Cp936ToUtf8(skin.hero)},
                         {"skin", skin.skin},
                         {"archive", platform::Cp936ToUtf8(skin.archive)},
                         {"line", line},
                         {"listed", line != 0}});
    };
    for (std::size_t i = 0; i < state.skins.size(); ++i) add(state.skins[i], state.lines[i]);
    // Then the choices the list no longer holds (a game update wrote it), in
    // the order they were chosen.
    for (const ListedSkin& choice : state.choices)
        if (!ChoiceListed(state, choice)) add(choice, 0);
    PrintJson(skins);
    return 0;
}
