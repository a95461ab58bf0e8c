// The hero and skin clicks and the two slides of the skin panel.
#include "ui/SkinPanel.h"

#include <algorithm>
#include <atomic>

#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "ui/ApplyView.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/WindowState.h"

namespace ui {

namespace {

std::atomic<int> shownHeroRecord{0};

constexpr int kSlideInStop = 180;
constexpr int kSlideOutIdle = 160;
constexpr int kSlideOutStop = 1030;

// The skin a hero opens on: the one its record names as applied, when the
// hero has it, else the first; 0 for a hero without skins.
int OpeningSkin(int record, int skinCount) {
    const int applied = AppliedSkinOf(record);
    if (applied >= 1 && applied <= skinCount) return applied;
    return skinCount >= 1 ? 1 : 0;
}

}  // namespace

int SelectedHeroRecord() {
    return shownHeroRecord.load();
}

int AppliedSkinOf(int record) {
    HeroDatabase& database = TheHeroDatabase();
    if (record < 1 || !database.IsOpen()) return 0;
    return database.Use([record](HeroCursor& c) {
        return c.GoTo(record) && c.CurrentRecordNumber() == record ? c.ReadInteger(HeroRecord::appliedSkin) : 0;
    });
}

}  // namespace ui

void ShowHeroSkins(int item) {
    const Text heroes = ui::HeroListName();
    const int record = static_cast<int>(TextToInteger(mainWindow.ListGetItemText(heroes, item, 3)));
    HeroDatabase& database = TheHeroDatabase();
    // The no-catalogue item (and any item without a record) opens nothing.
    if (record < 1 || !database.IsOpen()) return;

    mainWindow.ListSelectItem(heroes, item);
    // A slide-out still running would undo the slide-in step by step.
    mainWindow.SetTimerPeriod(ui::SlideOutTimer(), 0);
    mainWindow.SetTimerPeriod(ui::SlideInTimer(), ui::kSlidePeriodMs);

    const HeroSkins hero = database.ShowHeroSkins(record);
    const int skin = ui::OpeningSkin(record, hero.skinCount);
    // The preview and the highlighted item are the skin the apply button
    // applies: never a number chosen on another hero.
    const Text preview = skin >= 1 ? database.PreviewSkin(record, skin) : hero.firstPreview;
    mainWindow.SetPicture(ui::PreviewName(), ui::ReadGamePicture(ui::LinkedGameDirectory(), preview));
    selectedHeroItem = item;
    selectedSkin = skin;
    ui::shownHeroRecord = record;

    const Text skins = ui::SkinListName();
    skinImages->Clear();
    mainWindow.ListClear(skins);
    mainWindow.ListAddElement(skins, ui::PictureElement(3, 3, 70, 120));
    mainWindow.ListAddElement(skins, ui::PictureElement(33, 3, 40, 20, 0));  // applied badge
    mainWindow.SetText(ui::HeroNameLabelName(), hero.name);
    for (const Text& path : hero.thumbnails) {
        const int k = mainWindow.ListAddItem(skins);
        const int picture = skinImages->AddImage(ui::ReadGamePicture(ui::LinkedGameDirectory(), path));
        mainWindow.ListSetItemImage(skins, k, 1, skinImages->GetImage(picture));
    }
    if (skin >= 1) mainWindow.ListSelectItem(skins, skin);
    ui::ShowAppliedSkinBadge();
    ui::ShowApplyOf(record);
}

void PreviewSkin(int item) {
    const int record = ui::SelectedHeroRecord();
    mainWindow.ListSelectItem(ui::SkinListName(), item);
    if (record >= 1)
        mainWindow.SetPicture(ui::PreviewName(), ui::ReadGamePicture(ui::LinkedGameDirectory(),
                                                                     TheHeroDatabase().PreviewSkin(record, item)));
    selectedSkin = item;
}

// Never past the in position: a hero click while the panel is in must not
// push it to a left from which the slide-out cannot start.
void SlideInTick() {
    const Text panel = ui::SkinPanelName();
    const int left = std::max(mainWindow.Left(panel) - ui::kSlideStep, ui::kPanelIn);
    mainWindow.SetLeft(panel, left);
    if (left <= ui::kSlideInStop) mainWindow.SetTimerPeriod(ui::SlideInTimer(), 0);
}

void SlideOutTick() {
    const Text panel = ui::SkinPanelName();
    const int left = mainWindow.Left(panel);
    if (left <= ui::kSlideOutIdle) return;
    if (left <= ui::kSlideOutStop) {
        mainWindow.SetLeft(panel, left + ui::kSlideStep);
        return;
    }
    mainWindow.SetTimerPeriod(ui::SlideOutTimer(), 0);
    mainWindow.SetFocus(ui::HeroListName());
}

void OnSkinPanelTabClick() {
    mainWindow.SetTimerPeriod(ui::SlideInTimer(), 0);
    mainWindow.SetTimerPeriod(ui::SlideOutTimer(), ui::kSlidePeriodMs);
}
