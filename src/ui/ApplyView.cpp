#include "ui/ApplyView.h"

#include "ui/ControlNames.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/SkinPanel.h"
#include "ui/WindowState.h"

namespace ui {

namespace {

constexpr int kProgressPeriodMs = 1000;

// What the panel shows of the latest apply; the window thread's alone.
struct ApplyLine {
    int record = 0;  // its hero; 0 before any apply
    Text status;
    int position = 0;
    bool cancelOffered = false;  // its download runs: 按钮EX1 cancels it
};

ApplyLine& Line() {
    static auto* line = new ApplyLine;
    return *line;
}

bool LineShown() {
    return Line().record != 0 && SelectedHeroRecord() == Line().record;
}

void SetStatus(const Text& text) {
    Line().status = text;
    if (LineShown()) mainWindow.SetText(StatusLabelName(), text);
}

void SetProgress(int position) {
    Line().position = position;
    if (LineShown()) mainWindow.SetPosition(ProgressBarName(), position);
}

// The cancel is offered on the panel of the downloading hero only; another
// hero's panel cannot start an apply meanwhile. Otherwise the button keeps
// the state that the click and the apply's end gave it.
void ShowButton() {
    const Text button = ApplyButtonName();
    const bool offer = Line().cancelOffered && LineShown();
    mainWindow.SetText(button, offer ? CancelButtonText() : ApplyButtonText());
    if (Line().cancelOffered) mainWindow.SetDisabled(button, !offer);
}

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

// The end of the download, whatever it was: no progress to follow, nothing
// to cancel.
void EndDownload(int position) {
    mainWindow.SetTimerPeriod(ProgressTimerName(), 0);
    SetProgress(position);
    Line().cancelOffered = false;
    ShowButton();
}

}  // namespace

Text ApplyButtonText() {
    return Gbk("应用皮肤");
}
Text CancelButtonText() {
    return Gbk("取消下载");
}
Text ClearedNoticeText() {
    return Gbk("已清除所有皮肤");
}

ApplyView::ApplyView() {
    mainWindow.Post([] { Line() = ApplyLine(); });
}

void ApplyView::Started(int record) {
    mainWindow.Post([record] {
        Line() = ApplyLine();
        Line().record = record;
        ShowApplyOf(SelectedHeroRecord());
    });
}

void ApplyView::Marked(int record, int skin, const Text& status) {
    // Reported under the applier's commit lock, as Cleared is: the count
    // read here tells whether a clear-all came after this mark.
    const int clears = clears_.load();
    mainWindow.Post([this, clears, record, skin, status] {
        if (clears == clears_.load()) ShowMark(record, skin);
        SetStatus(status);
    });
}

void ApplyView::Status(const Text& text) {
    mainWindow.Post([text] { SetStatus(text); });
}

void ApplyView::DownloadStarted() {
    mainWindow.Post([] {
        mainWindow.SetTimerPeriod(ProgressTimerName(), kProgressPeriodMs);
        Line().cancelOffered = true;
        ShowButton();
    });
}

void ApplyView::DownloadRefused() {
    mainWindow.Post([] { EndDownload(Line().position); });
}

void ApplyView::DownloadEnded(bool complete) {
    mainWindow.Post([complete] { EndDownload(complete ? 100 : 0); });
}

void ApplyView::Ended(bool) {
    mainWindow.Post([] {
        Line().cancelOffered = false;
        mainWindow.SetText(ApplyButtonName(), ApplyButtonText());
        mainWindow.SetDisabled(ApplyButtonName(), false);
    });
}

void ApplyView::Cleared(bool listed) {
    ++clears_;
    mainWindow.Post([listed] {
        BuildFullHeroList();
        Line().status.clear();
        mainWindow.SetText(StatusLabelName(), Text());
        // The list is what the game reads: when it could not be written, the
        // skins are still in the game.
        mainWindow.SetText(ClearedLabelName(), listed ? ClearedNoticeText() : ListWriteFailedText());
        mainWindow.SetVisible(ClearedLabelName(), true);
        mainWindow.SetTimerPeriod(ClearedTimerName(), kClearedNoticeMs);
    });
}

void ShowApplyOf(int record) {
    const bool own = record != 0 && record == Line().record;
    mainWindow.SetText(StatusLabelName(), own ? Line().status : Text());
    mainWindow.SetPosition(ProgressBarName(), own ? Line().position : 0);
    ShowButton();
}

void ShowApplyProgress(int position, const Text& line) {
    SetProgress(position);
    SetStatus(line);
}

bool ApplyOffersCancel() {
    return Line().cancelOffered && LineShown();
}

void ApplyCancelAsked() {
    Line().cancelOffered = false;
    mainWindow.SetText(ApplyButtonName(), ApplyButtonText());
    mainWindow.SetDisabled(ApplyButtonName(), true);
}

void ClearedNoticeTick() {
    mainWindow.SetTimerPeriod(ClearedTimerName(), 0);
    mainWindow.SetVisible(ClearedLabelName(), false);
}

void ShowGameDirectory(const Text& folder) {
    mainWindow.SetText(DirectoryBoxName(), folder);
}

}  // namespace ui
