// The hero and skin clicks and the two slides of the skin panel.
#include "ui/SkinPanel.h"

#include <algorithm>

#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "ui/ApplyView.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/WindowState.h"

namespace ui {

namespace {

constexpr int kSlideInStop = 180;
constexpr int kSlideOutIdle = 160;
constexpr int kSlideOutStop = 1030;

// The skin a hero opens on: the one its record names as applied, when the
// hero has it, else the first; 0 for a hero without skins.
int OpeningSkin(Window& w, int record, int skinCount) {
    const int applied = AppliedSkinOf(w, record);
    if (applied >= 1 && applied <= skinCount) return applied;
    return skinCount >= 1 ? 1 : 0;
}

}  // namespace

int SelectedHeroRecord(const Window& w) {
    return w.shownHeroRecord.load();
}

int AppliedSkinOf(Window& w, int record) {
    HeroDatabase& database = w.heroes;
    if (record < 1 || !database.IsOpen()) return 0;
    return database.Use([record](HeroCursor& c) {
        return c.GoTo(record) && c.CurrentRecordNumber() == record ? c.ReadInteger(HeroRecord::appliedSkin) : 0;
    });
}

}  // namespace ui

void ShowHeroSkins(Window& w, int item) {
    const Text heroes = ui::HeroListName();
    const int record = static_cast<int>(TextToInteger(w.pack.ListGetItemText(heroes, item, 3)));
    HeroDatabase& database = w.heroes;
    // The no-catalogue item (and any item without a record) opens nothing.
    if (record < 1 || !database.IsOpen()) return;

    w.pack.ListSelectItem(heroes, item);
    // A slide-out still running would undo the slide-in step by step.
    w.pack.SetTimerPeriod(ui::SlideOutTimer(), 0);
    w.pack.SetTimerPeriod(ui::SlideInTimer(), ui::kSlidePeriodMs);

    const HeroSkins hero = database.ShowHeroSkins(record);
    const int skin = ui::OpeningSkin(w, record, hero.skinCount);
    // The preview and the highlighted item are the skin the apply button
    // applies: never a number chosen on another hero.
    const Text preview = skin >= 1 ? database.PreviewSkin(record, skin) : hero.firstPreview;
    w.pack.SetPicture(ui::PreviewName(), ui::ReadGamePicture(w.LinkedGameDirectory(), preview));
    w.selectedHeroItem = item;
    w.selectedSkin = skin;
    w.shownHeroRecord = record;

    const Text skins = ui::SkinListName();
    w.skinImages.Clear();
    w.pack.ListClear(skins);
    w.pack.ListAddElement(skins, ui::PictureElement(3, 3, 70, 120));
    w.pack.ListAddElement(skins, ui::PictureElement(33, 3, 40, 20, 0));  // applied badge
    w.pack.SetText(ui::HeroNameLabelName(), hero.name);
    for (const Text& path : hero.thumbnails) {
        const int k = w.pack.ListAddItem(skins);
        const int picture = w.skinImages.AddImage(ui::ReadGamePicture(w.LinkedGameDirectory(), path));
        w.pack.ListSetItemImage(skins, k, 1, w.skinImages.GetImage(picture));
    }
    if (skin >= 1) w.pack.ListSelectItem(skins, skin);
    ui::ShowAppliedSkinBadge(w);
    ui::ShowApplyOf(w, record);
}

void PreviewSkin(Window& w, int item) {
    const int record = ui::SelectedHeroRecord(w);
    w.pack.ListSelectItem(ui::SkinListName(), item);
    if (record >= 1)
        w.pack.SetPicture(ui::PreviewName(),
                          ui::ReadGamePicture(w.LinkedGameDirectory(), w.heroes.PreviewSkin(record, item)));
    w.selectedSkin = item;
}

// Never past the in position: a hero click while the panel is in must not
// push it to a left from which the slide-out cannot start.
void SlideInTick(Window& w) {
    const Text panel = ui::SkinPanelName();
    const int left = std::max(w.pack.Left(panel) - ui::kSlideStep, ui::kPanelIn);
    w.pack.SetLeft(panel, left);
    if (left <= ui::kSlideInStop) w.pack.SetTimerPeriod(ui::SlideInTimer(), 0);
}

void SlideOutTick(Window& w) {
    const Text panel = ui::SkinPanelName();
    const int left = w.pack.Left(panel);
    if (left <= ui::kSlideOutIdle) return;
    if (left <= ui::kSlideOutStop) {
        w.pack.SetLeft(panel, left + ui::kSlideStep);
        return;
    }
    w.pack.SetTimerPeriod(ui::SlideOutTimer(), 0);
    w.pack.SetFocus(ui::HeroListName());
}

void OnSkinPanelTabClick(Window& w) {
    w.pack.SetTimerPeriod(ui::SlideInTimer(), 0);
    w.pack.SetTimerPeriod(ui::SlideOutTimer(), ui::kSlidePeriodMs);
}
