#include "ui/ApplyView.h"

#include "ui/ControlNames.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/SkinPanel.h"
#include "ui/WindowState.h"

namespace ui {

namespace {

constexpr int kProgressPeriodMs = 1000;

// What the panel shows of the latest apply or restore; the window thread's
// alone.
struct ApplyLine {
    int record = 0;  // its hero; 0 before any apply
    Text status;
    int position = 0;
    bool cancelOffered = false;  // its download runs: 按钮EX1 cancels it
    bool running = false;        // from the apply button's click to the apply's end
};

ApplyLine& Line() {
    static auto* line = new ApplyLine;
    return *line;
}

// The line given to the hero `record`, empty.
void StartLine(int record) {
    const bool running = Line().running;
    Line() = ApplyLine();
    Line().record = record;
    Line().running = running;
}

// The status line wraps to its two lines; the whole text is its tooltip too.
void ShowStatusLine(const Text& text) {
    mainWindow.SetText(StatusLabelName(), text);
    mainWindow.SetTooltip(StatusLabelName(), text);
}

bool LineShown() {
    return Line().record != 0 && SelectedHeroRecord() == Line().record;
}

void SetStatus(const Text& text) {
    Line().status = text;
    if (LineShown()) ShowStatusLine(text);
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

// The hero's item of the grid, found by record: the skin list and the grid
// may have been rebuilt since the apply began (a hero click, a search).
void ShowGridBadge(int record, bool shown) {
    const Text heroes = HeroListName();
    for (int item = 1; item <= mainWindow.ListItemCount(heroes); ++item) {
        if (TextToInteger(mainWindow.ListGetItemText(heroes, item, 3)) != record) continue;
        ShowHeroBadge(item, shown);
        break;
    }
}

// The badge on skin `skin` of the panel and on none of its other skins; 0:
// on none.
void ShowSkinBadge(int skin) {
    const Text skins = SkinListName();
    for (int k = 1; k <= mainWindow.ListItemCount(skins); ++k)
        mainWindow.ListSetItemImage(skins, k, 2, k == skin ? BadgeImage() : nullptr, false);
    mainWindow.ListRefresh(skins);
}

// Shown for a hero whose mark names a skin, whether or not the hero has that
// skin: the list holds its line either way. No restore while an apply runs.
void ShowRestoreButton() {
    const bool applied = AppliedSkinOf(SelectedHeroRecord()) >= 1;
    mainWindow.SetLeft(ApplyButtonName(), applied ? kApplyPairedLeft : kApplyAloneLeft);
    mainWindow.SetVisible(RestoreButtonName(), applied);
    mainWindow.SetDisabled(RestoreButtonName(), Line().running);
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
        StartLine(record);
        Line().running = true;
        ShowApplyOf(SelectedHeroRecord());
    });
}

void ApplyView::Marked(int record, int skin, const Text& status) {
    // Reported under the applier's commit lock, as Cleared is: the count
    // read here tells whether a clear-all came after this mark.
    const int clears = clears_->load();
    mainWindow.Post([counter = clears_, clears, record, skin, status] {
        if (clears == counter->load()) {
            // The panel may show another hero by now: its skins are not marked then.
            if (SelectedHeroRecord() == record) {
                mainWindow.ListSelectItem(SkinListName(), skin);
                ShowSkinBadge(skin);
            }
            ShowGridBadge(record, true);
        }
        SetStatus(status);
        ShowRestoreButton();
    });
}

void ApplyView::Restored(int record, const Text& status) {
    mainWindow.Post([record, status] {
        ShowGridBadge(record, false);
        if (SelectedHeroRecord() == record) ShowSkinBadge(0);
        StartLine(record);
        Line().status = status;
        ShowApplyOf(SelectedHeroRecord());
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
        Line().running = false;
        mainWindow.SetText(ApplyButtonName(), ApplyButtonText());
        mainWindow.SetDisabled(ApplyButtonName(), false);
        ShowRestoreButton();
    });
}

void ApplyView::Cleared(bool listed, const Text& reason) {
    ++*clears_;
    mainWindow.Post([listed, reason] {
        BuildFullHeroList();
        // The marks as the list now stands: none, unless it could not be written.
        ShowAppliedSkinBadge();
        ShowRestoreButton();
        Line().status.clear();
        ShowStatusLine(Text());
        // The list is what the game reads: when it could not be written, the
        // skins are still in the game.
        mainWindow.SetText(ClearedLabelName(), listed ? ClearedNoticeText() : WithReason(ListWriteFailedText(), reason));
        mainWindow.SetVisible(ClearedLabelName(), true);
        mainWindow.SetTimerPeriod(ClearedTimerName(), kClearedNoticeMs);
    });
}

void ShowApplyOf(int record) {
    const bool own = record != 0 && record == Line().record;
    ShowStatusLine(own ? Line().status : Text());
    mainWindow.SetPosition(ProgressBarName(), own ? Line().position : 0);
    ShowButton();
    ShowRestoreButton();
}

void ShowApplyRunning(bool running) {
    Line().running = running;
    ShowRestoreButton();
}

bool ApplyRuns() {
    return Line().running;
}

void ShowRestoreOf(int record) {
    StartLine(record);
    ShowApplyOf(SelectedHeroRecord());
}

void ShowAppliedSkinBadge() {
    const int record = SelectedHeroRecord();
    if (record < 1) return;
    const int applied = AppliedSkinOf(record);
    ShowSkinBadge(applied <= mainWindow.ListItemCount(SkinListName()) ? applied : 0);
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
