// The hero grid: the three ways of filling 英雄图标框 and the controls that
// start them (filter buttons, " 全部", the search box and its button).
//
// The catalogue is read in one unit per build (HeroDatabase walks), and the
// icon files are read afterwards, outside the catalogue's lock.
#include "ui/HeroList.h"

#include <vector>

#include "catalog/HeroDatabase.h"
#include "net/Http.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/RegularFile.h"
#include "skins/AppliedSkins.h"
#include "ui/AppliedBadge.h"
#include "ui/ApplyView.h"
#include "ui/Colours.h"
#include "ui/Handlers.h"
#include "ui/SkinPanel.h"
#include "ui/WindowState.h"

namespace ui {

Text SearchBoxHint() {
    return HeroSearchHint();
}
Text NoCatalogueText() {
    return Gbk("英雄资料尚未加载（sj.edb 未打开），请稍候或重新启动本程序");
}

namespace {

// Whether a path from the catalogue stays inside the game folder: no ".."
// component and no drive or stream colon.
bool StaysInGameFolder(const Text& relative) {
    if (relative.find(':') != Text::npos) return false;
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t end = relative.find_first_of("\\/", start);
        if (end == Text::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

pack::ListElement TextElement(int left, int top, int width, int height, std::uint32_t colour) {
    pack::ListElement e;
    e.kind = 0;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    e.option = false;
    e.align = 3;
    e.font = Gbk("微软雅黑");  // ItemFont
    e.fontSize = 12;
    e.colour = colour;
    return e;
}

// Empties the grid and its pictures and lays out the items of a build.
void StartList(Window& w, bool fullList) {
    const Text list = HeroListName();
    w.heroIconImages.Clear();
    w.pack.ListClear(list);
    w.pack.ListAddElement(list, TextElement(0, 95, 100, 20, 0));  // name
    w.pack.ListAddElement(list, PictureElement(10, 10, 80, 80));  // icon
    // The record number, the link back to the catalogue: a 5 x 1 speck in the
    // full list.
    w.pack.ListAddElement(list, fullList ? TextElement(0, 10, 5, 1, colours::kGridText)
                                         : TextElement(0, 10, 100, 20, colours::kGridText));
    if (fullList) w.pack.ListAddElement(list, PictureElement(50, 10, 40, 20));  // applied badge
}

// Adds one hero as the next item; its number.
int AddHero(Window& w, const HeroListEntry& hero) {
    const Text list = HeroListName();
    const int item = w.pack.ListAddItem(list);
    w.pack.ListSetItemText(list, item, 1, hero.name);
    const int icon = w.heroIconImages.AddImage(ReadGamePicture(w.LinkedGameDirectory(), HeroIconPath(hero.iconKey)));
    w.pack.ListSetItemImage(list, item, 2, w.heroIconImages.GetImage(icon));
    w.pack.ListSetItemText(list, item, 3, std::to_string(hero.recordNumber));
    return item;
}

// Without a catalogue the grid says so in one item that links to no record.
void ShowNoCatalogue(Window& w) {
    const Text list = HeroListName();
    w.heroIconImages.Clear();
    w.pack.ListClear(list);
    pack::ListElement message = TextElement(0, 0, 800, 60, colours::kGridMessage);
    message.fontSize = 16;
    w.pack.ListAddElement(list, message);
    const int item = w.pack.ListAddItem(list);
    w.pack.ListSetItemText(list, item, 1, NoCatalogueText());
    w.pack.ListRefresh(list);
}

// Gold and bold on the button whose list the grid shows (`field` 0: the full
// list, 25 to 34: a filter); every other one plain. -1 (a search) marks none.
void MarkShownList(Window& w, int field) {
    const auto mark = [&w](const Text& button, bool shown) {
        w.pack.SetTextColour(button, shown ? colours::kGold : colours::kText);
        w.pack.SetBold(button, shown);
    };
    mark(AllHeroesButtonName(), field == 0);
    for (int f = 25; f <= 34; ++f) mark(FilterButtonName(f), f == field);
}

}  // namespace

Bytes ReadGamePicture(const Text& gameDirectory, const Text& relative) {
    if (relative.empty() || !StaysInGameFolder(relative)) return Bytes();
    return platform::ReadRegularFile(gameDirectory + relative, kMaxPictureBytes);
}

pack::ListElement PictureElement(int left, int top, int width, int height, int drawMode) {
    pack::ListElement e;
    e.kind = 1;
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    e.drawMode = drawMode;
    return e;
}

void ShowHeroBadge(Window& w, int item, bool shown) {
    if (!shown) return w.pack.ListSetItemImage(HeroListName(), item, 4, nullptr);
    const int badge = w.heroIconImages.AddImage(AppliedBadge());
    w.pack.ListSetItemImage(HeroListName(), item, 4, w.heroIconImages.GetImage(badge));
}

Text HeroIconPath(const Text& iconKey) {
    return "\\Air\\assets\\images\\champions\\" + iconKey + "_Square_0.png";
}

}  // namespace ui

void BuildFullHeroList(Window& w) {
    HeroDatabase& database = w.heroes;
    w.pack.SetFocus(ui::HeroListName());
    if (!database.IsOpen()) return ui::ShowNoCatalogue(w);
    // The badges say what the game's list holds now: a game update or another
    // copy of the tool may have changed it since the marks were last set.
    // Not while an apply runs: its write sets the marks, and a read of the
    // list from before it must not undo them.
    const Text gameDirectory = w.LinkedGameDirectory();
    if (!gameDirectory.empty() && !ui::ApplyRuns(w)) SyncAppliedMarks(database, gameDirectory);
    ui::StartList(w, true);
    ui::MarkShownList(w, 0);
    w.badgeImages.Clear();
    w.SetBadgeImage(w.badgeImages.GetImage(w.badgeImages.AddImage(ui::AppliedBadge())));

    const Text list = ui::HeroListName();
    for (const HeroListEntry& hero : database.BuildFullHeroList()) {
        const int item = ui::AddHero(w, hero);
        if (hero.applied) ui::ShowHeroBadge(w, item, true);
    }
    w.pack.ListRefresh(list);
}

void BuildCategoryList(Window& w, int flagField) {
    HeroDatabase& database = w.heroes;
    w.pack.SetFocus(ui::HeroListName());
    if (!database.IsOpen()) return ui::ShowNoCatalogue(w);
    ui::StartList(w, false);
    ui::MarkShownList(w, flagField);
    for (const HeroListEntry& hero : database.BuildCategoryList(flagField)) ui::AddHero(w, hero);
    w.pack.ListRefresh(ui::HeroListName());
}

// While the skin panel is fully in, the filters stay as they are.
void OnCategoryButtonClick(Window& w, int flagField) {
    if (w.pack.Left(ui::SkinPanelName()) == ui::kPanelIn) return;
    BuildCategoryList(w, flagField);
}

void SearchHeroes(Window& w) {
    const Text box = ui::SearchBoxName();
    const Text wanted = w.pack.GetText(box);
    if (wanted.empty() || wanted == ui::SearchBoxHint()) {
        w.pack.SetText(box, Text());
        w.pack.SetFocus(box);
        return;
    }
    // Selected, so that the next search typed replaces this one.
    w.pack.SelectAllText(box);
    HeroDatabase& database = w.heroes;
    if (!database.IsOpen()) return ui::ShowNoCatalogue(w);
    ui::StartList(w, false);
    ui::MarkShownList(w, -1);
    const std::vector<HeroListEntry> found =
        database.SearchHeroes([&wanted](const Text& name) { return HeroNameMatches(name, wanted); });
    for (const HeroListEntry& hero : found) ui::AddHero(w, hero);
    w.pack.ListRefresh(ui::HeroListName());
    if (found.empty()) {
        platform::ShowMessageBox(Gbk("未找到你输入的关键字"), Gbk("错误！"), platform::kMbOk);
        BuildFullHeroList(w);
    }
}

void OnHeroCatalogueOpened(Window& w) {
    w.pack.Post([&w] {
        const Text list = ui::HeroListName();
        if (w.pack.ListItemCount(list) == 1 && w.pack.ListGetItemText(list, 1, 1) == ui::NoCatalogueText())
            BuildFullHeroList(w);
    });
}

void OnSearchBoxKey(Window& w, int code) {
    if (code == 13) SearchHeroes(w);
}

// Clicking into the box clears the hint or the last search for new typing;
// left empty, the box shows the hint again.
void OnSearchBoxFocus(Window& w, int state) {
    const Text box = ui::SearchBoxName();
    if (state == pack::kFocusGained) {
        w.pack.SetText(box, Text());
        w.pack.SetTextColour(box, ui::colours::kSearchTyping);
    } else if (state == pack::kFocusLost && w.pack.GetText(box).empty()) {
        w.pack.SetText(box, ui::SearchBoxHint());
        w.pack.SetTextColour(box, ui::colours::kDim);
    }
}
