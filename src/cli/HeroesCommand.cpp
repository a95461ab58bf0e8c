// skinhelper-cli heroes: the items the hero grid shows, as JSON, built by the
// same catalogue walks and the same search rule as the hero page.
#include <nlohmann/json.hpp>

#include "catalog/HeroDatabase.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"

using json = nlohmann::ordered_json;

namespace {

const char kUsage[] =
    "usage: skinhelper-cli heroes --game DIR [--catalogue FILE] [--category "
    "近战|远程|物理|法术|坦克|辅助|打野|突进|男性|女性]"
    " [--search TEXT]\n";

json ItemsJson(const std::vector<HeroListEntry>& heroes, bool fullList) {
    json items = json::array();
    for (const HeroListEntry& hero : heroes) {
        json item = {{"record", hero.recordNumber},
                     {"name", platform::Cp936ToUtf8(hero.name)},
                     {"icon", platform::Cp936ToUtf8(hero.iconKey)}};
        if (fullList) item["badge"] = hero.applied;
        items.push_back(item);
    }
    return items;
}

// The flag field of a category name; 0 for none.
int CategoryField(const Text& name) {
    for (int i = 0; i < HeroRecord::categoryCount; ++i)
        if (name == Gbk(HeroCategoryNames[i])) return HeroRecord::firstCategoryFlag + i;
    return 0;
}

}  // namespace

int RunHeroes(const CommandLine& line, const Settings& settings) {
    const Text game = line.Option("game");
    const bool byCategory = line.options.count("category") != 0;
    const int categoryField = CategoryField(line.Option("category"));
    if (line.positionals.size() != 1 || game.empty() || (byCategory && categoryField == 0) ||
        (byCategory && line.options.count("search"))) {
        PrintError(Gbk(kUsage));
        return 2;
    }
    // The badges follow the game's list, as on the hero page.
    HeroDatabase database;
    if (!OpenCliCatalogue(line, settings, database)) return 1;

    json items;
    // An empty search or the box's hint searches nothing: the page keeps its grid.
    const Text wanted = line.Option("search");
    if (byCategory) {
        items = ItemsJson(database.BuildCategoryList(categoryField), false);
    } else if (!wanted.empty() && wanted != HeroSearchHint()) {
        const std::vector<HeroListEntry> found =
            database.SearchHeroes([&wanted](const Text& name) { return HeroNameMatches(name, wanted); });
        if (found.empty())
            PrintError(Gbk("未找到你输入的关键字") + "\n");
        else
            items = ItemsJson(found, false);
    }
    if (items.is_null()) items = ItemsJson(database.BuildFullHeroList(), true);
    PrintJson(items);
    return 0;
}
