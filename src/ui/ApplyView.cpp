#include "ui/ApplyView.h"

#include "ui/ControlNames.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/SkinPanel.h"
#include "ui/WindowState.h"

namespace ui {

namespace {

constexpr int kProgressPeriodMs = 1000;

// The skin list and the grid may have been rebuilt since the apply began (a
// hero click, a search): the hero is found by record when the closure runs.
void ShowMark(int record, int skin) {
    // The panel may show another hero by now: its skins are not marked then.
    if (SelectedHeroRecord() == record) {
        const Text skins = SkinListName();
        if (mainWindow.ListElementCount(skins) < 2) mainWindow.ListAddElement(skins, PictureElement(33, 3, 40, 20, 0));
        mainWindow.ListSetItemImage(skins, skin, 2, BadgeImage());
        mainWindow.ListSelectItem(skins, skin);
    }
    const Text heroes = HeroListName();
    for (int item = 1; item <= mainWindow.ListItemCount(heroes); ++item) {
        if (TextToInteger(mainWindow.ListGetItemText(heroes, item, 3)) != record) continue;
        ShowHeroBadge(item);
        break;
    }
    mainWindow.ListRefresh(SkinListName());
}

}  // namespace

void ApplyView::Marked(int record, int skin, const Text& status) {
    // Reported under the applier's commit lock, as Cleared is: the count
    // read here tells whether a clear-all came after this mark.
    const int clears = clears_.load();
    mainWindow.Post([this, clears, record, skin, status] {
        if (clears == clears_.load()) ShowMark(record, skin);
        mainWindow.SetText(StatusLabelName(), status);
    });
}

void ApplyView::Status(const Text& text) {
    mainWindow.Post([text] { mainWindow.SetText(StatusLabelName(), text); });
}

void ApplyView::DownloadStarted() {
    mainWindow.Post([] { mainWindow.SetTimerPeriod(ProgressTimerName(), kProgressPeriodMs); });
}

void ApplyView::DownloadRefused() {
    mainWindow.Post([] { mainWindow.SetTimerPeriod(ProgressTimerName(), 0); });
}

void ApplyView::DownloadEnded() {
    mainWindow.Post([] {
        mainWindow.SetTimerPeriod(ProgressTimerName(), 0);
        mainWindow.SetPosition(ProgressBarName(), 0);
    });
}

void ApplyView::Ended(bool) {
    mainWindow.Post([] { mainWindow.SetDisabled(ApplyButtonName(), false); });
}

void ApplyView::Cleared(bool) {
    ++clears_;
    mainWindow.Post([] { BuildFullHeroList(); });
}

void ShowGameDirectory(const Text& folder) {
    mainWindow.SetText(DirectoryBoxName(), folder);
}

}  // namespace ui
