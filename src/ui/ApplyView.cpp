#include "ui/ApplyView.h"

#include "ui/ControlNames.h"
#include "ui/Handlers.h"
#include "ui/HeroList.h"
#include "ui/LostSkins.h"
#include "ui/SkinPanel.h"
#include "ui/WindowState.h"

namespace ui {

namespace {

constexpr int kProgressPeriodMs = 1000;

// The line given to the hero `record`, empty.
void StartLine(Window& w, int record) {
    const bool running = w.applyLine.running;
    w.applyLine = ApplyLine();
    w.applyLine.record = record;
    w.applyLine.running = running;
}

// The status line wraps to its two lines; the whole text is its tooltip too.
void ShowStatusLine(Window& w, const Text& text) {
    w.pack.SetText(StatusLabelName(), text);
    w.pack.SetTooltip(StatusLabelName(), text);
}

bool LineShown(Window& w) {
    return w.applyLine.record != 0 && SelectedHeroRecord(w) == w.applyLine.record;
}

void SetStatus(Window& w, const Text& text) {
    w.applyLine.status = text;
    if (LineShown(w)) ShowStatusLine(w, text);
}

void SetProgress(Window& w, int position) {
    w.applyLine.position = position;
    if (LineShown(w)) w.pack.SetPosition(ProgressBarName(), position);
}

// The cancel is offered on the panel of the downloading hero only; another
// hero's panel cannot start an apply meanwhile. Otherwise the button keeps
// the state that the click and the apply's end gave it.
void ShowButton(Window& w) {
    const Text button = ApplyButtonName();
    const bool offer = w.applyLine.cancelOffered && LineShown(w);
    w.pack.SetText(button, offer ? CancelButtonText() : ApplyButtonText());
    if (w.applyLine.cancelOffered) w.pack.SetDisabled(button, !offer);
}

// The hero's item of the grid, found by record: the skin list and the grid
// may have been rebuilt since the apply began (a hero click, a search).
void ShowGridBadge(Window& w, int record, bool shown) {
    const Text heroes = HeroListName();
    for (int item = 1; item <= w.pack.ListItemCount(heroes); ++item) {
        if (TextToInteger(w.pack.ListGetItemText(heroes, item, 3)) != record) continue;
        ShowHeroBadge(w, item, shown);
        break;
    }
}

// The badge on skin `skin` of the panel and on none of its other skins; 0:
// on none.
void ShowSkinBadge(Window& w, int skin) {
    const Text skins = SkinListName();
    for (int k = 1; k <= w.pack.ListItemCount(skins); ++k)
        w.pack.ListSetItemImage(skins, k, 2, k == skin ? w.BadgeImage() : nullptr, false);
    w.pack.ListRefresh(skins);
}

// Shown for a hero whose mark names a skin, whether or not the hero has that
// skin: the list holds its line either way. No restore while an apply runs.
void ShowRestoreButton(Window& w) {
    const bool applied = AppliedSkinOf(w, SelectedHeroRecord(w)) >= 1;
    w.pack.SetLeft(ApplyButtonName(), applied ? kApplyPairedLeft : kApplyAloneLeft);
    w.pack.SetVisible(RestoreButtonName(), applied);
    w.pack.SetDisabled(RestoreButtonName(), w.applyLine.running);
}

// The end of the download, whatever it was: no progress to follow, nothing
// to cancel.
void EndDownload(Window& w, int position) {
    w.pack.SetTimerPeriod(ProgressTimerName(), 0);
    SetProgress(w, position);
    w.applyLine.cancelOffered = false;
    ShowButton(w);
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

ApplyView::ApplyView(Window& window) : window_(window) {
    Window& w = window_;
    w.pack.Post([&w] { w.applyLine = ApplyLine(); });
}

void ApplyView::Started(int record) {
    Window& w = window_;
    w.pack.Post([&w, record] {
        StartLine(w, record);
        w.applyLine.running = true;
        ShowApplyOf(w, SelectedHeroRecord(w));
    });
}

void ApplyView::Marked(int record, int skin, const Text& status) {
    Window& w = window_;
    // Reported under the applier's commit lock, as Cleared is: the count
    // read here tells whether a clear-all came after this mark.
    const int clears = clears_->load();
    w.pack.Post([&w, counter = clears_, clears, record, skin, status] {
        if (clears == counter->load()) {
            // The panel may show another hero by now: its skins are not marked then.
            if (SelectedHeroRecord(w) == record) {
                w.pack.ListSelectItem(SkinListName(), skin);
                ShowSkinBadge(w, skin);
            }
            ShowGridBadge(w, record, true);
        }
        SetStatus(w, status);
        ShowRestoreButton(w);
        RefreshLostSkins(w);  // a new skin takes the hero's old choice off
    });
}

void ApplyView::Restored(int record, const Text& status) {
    Window& w = window_;
    w.pack.Post([&w, record, status] {
        ShowGridBadge(w, record, false);
        if (SelectedHeroRecord(w) == record) ShowSkinBadge(w, 0);
        StartLine(w, record);
        w.applyLine.status = status;
        ShowApplyOf(w, SelectedHeroRecord(w));
    });
}

void ApplyView::Status(const Text& text) {
    Window& w = window_;
    w.pack.Post([&w, text] { SetStatus(w, text); });
}

void ApplyView::DownloadStarted() {
    Window& w = window_;
    w.pack.Post([&w] {
        w.pack.SetTimerPeriod(ProgressTimerName(), kProgressPeriodMs);
        w.applyLine.cancelOffered = true;
        ShowButton(w);
    });
}

void ApplyView::DownloadRefused() {
    Window& w = window_;
    w.pack.Post([&w] { EndDownload(w, w.applyLine.position); });
}

void ApplyView::DownloadEnded(bool complete) {
    Window& w = window_;
    w.pack.Post([&w, complete] { EndDownload(w, complete ? 100 : 0); });
}

void ApplyView::Ended(bool) {
    Window& w = window_;
    w.pack.Post([&w] {
        w.applyLine.cancelOffered = false;
        w.applyLine.running = false;
        w.pack.SetText(ApplyButtonName(), ApplyButtonText());
        w.pack.SetDisabled(ApplyButtonName(), false);
        ShowRestoreButton(w);
    });
}

void ApplyView::Cleared(bool listed, const Text& reason) {
    Window& w = window_;
    ++*clears_;
    w.pack.Post([&w, listed, reason] {
        BuildFullHeroList(w);
        // The marks as the list now stands: none, unless it could not be written.
        ShowAppliedSkinBadge(w);
        RefreshLostSkins(w);
        ShowRestoreButton(w);
        w.applyLine.status.clear();
        ShowStatusLine(w, Text());
        // The list is what the game reads: when it could not be written, the
        // skins are still in the game.
        w.pack.SetText(ClearedLabelName(), listed ? ClearedNoticeText() : WithReason(ListWriteFailedText(), reason));
        w.pack.SetVisible(ClearedLabelName(), true);
        w.pack.SetTimerPeriod(ClearedTimerName(), kClearedNoticeMs);
    });
}

void ShowApplyOf(Window& w, int record) {
    const bool own = record != 0 && record == w.applyLine.record;
    ShowStatusLine(w, own ? w.applyLine.status : Text());
    w.pack.SetPosition(ProgressBarName(), own ? w.applyLine.position : 0);
    ShowButton(w);
    ShowRestoreButton(w);
}

void ShowApplyRunning(Window& w, bool running) {
    w.applyLine.running = running;
    ShowRestoreButton(w);
}

bool ApplyRuns(Window& w) {
    return w.applyLine.running;
}

void ShowRestoreOf(Window& w, int record) {
    StartLine(w, record);
    ShowApplyOf(w, SelectedHeroRecord(w));
}

void ShowAppliedSkinBadge(Window& w) {
    const int record = SelectedHeroRecord(w);
    if (record < 1) return;
    const int applied = AppliedSkinOf(w, record);
    ShowSkinBadge(w, applied <= w.pack.ListItemCount(SkinListName()) ? applied : 0);
}

void ShowApplyProgress(Window& w, int position, const Text& line) {
    SetProgress(w, position);
    SetStatus(w, line);
}

bool ApplyOffersCancel(Window& w) {
    return w.applyLine.cancelOffered && LineShown(w);
}

void ApplyCancelAsked(Window& w) {
    w.applyLine.cancelOffered = false;
    w.pack.SetText(ApplyButtonName(), ApplyButtonText());
    w.pack.SetDisabled(ApplyButtonName(), true);
}

void ClearedNoticeTick(Window& w) {
    w.pack.SetTimerPeriod(ClearedTimerName(), 0);
    w.pack.SetVisible(ClearedLabelName(), false);
}

void ShowGameDirectory(Window& w, const Text& folder) {
    w.pack.SetText(DirectoryBoxName(), folder);
}

}  // namespace ui
