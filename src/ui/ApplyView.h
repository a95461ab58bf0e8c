// The window's side of an apply: each report of the applier becomes one
// closure posted to the window thread, which makes the whole visible change
// there. Reports come from worker threads; nothing here touches a control
// off the window thread.
//
// The status line 标签EX2, the progress bar 进度条EX1 and the cancel offer of
// 按钮EX1 belong to the hero of the latest apply or restore: they show on its
// panel only, and again whenever that hero is shown.
//
// The badges follow the heroes' applied marks: on the grid's item of every
// hero with a skin in the list, and in the panel on the skin it has there.
#pragma once

#include <atomic>
#include <memory>

#include "skins/SkinApply.h"

namespace ui {

class Window;

class ApplyView : public ApplyObserver {
public:
    // Shows the applies in `window`, which outlives the view; forgets what
    // an earlier view showed of its apply.
    explicit ApplyView(Window& window);

    // The hero of the apply to come: its status line starts empty.
    void Started(int record) override;
    // The badge moved to the skin of the panel (when it still shows the hero)
    // and put on the hero's item of the grid, found by record, with the status.
    void Marked(int record, int skin, const Text& status) override;
    // The hero's badges removed; the status line is the hero's.
    void Restored(int record, const Text& status) override;
    void Status(const Text& text) override;  // 标签EX2
    // The progress timer 时钟1 starts and the button offers the cancel; the
    // timer stops; the timer stops with the bar at 100 after a complete
    // download, else at 0.
    void DownloadStarted() override;
    void DownloadRefused() override;
    void DownloadEnded(bool complete) override;
    void Ended(bool listed) override;  // the apply button enabled again
    // The full hero list with the badges of the list as it now stands; the
    // status line emptied and the clear-all notice shown.
    void Cleared(bool listed, const Text& reason) override;

private:
    Window& window_;
    // Counts the clear-alls; a mark posted before one is not shown after it.
    // Shared with the posted marks, which may run after the view is gone.
    std::shared_ptr<std::atomic<int>> clears_ = std::make_shared<std::atomic<int>>(0);
};

// The rest runs on the window thread.

// Lefts of the buttons under the skins: the apply button alone in the
// middle, or beside the restore button.
constexpr int kApplyAloneLeft = 102;
constexpr int kApplyPairedLeft = 40;
constexpr int kRestoreLeft = 164;

// What the panel shows of the latest apply, for the hero `record` now shown:
// its status, progress and cancel offer when it is that apply's hero,
// nothing otherwise; and the restore button when the hero has a skin applied.
void ShowApplyOf(Window& w, int record);
// The apply button started an apply (`running`), or the start was refused:
// no restore meanwhile.
void ShowApplyRunning(Window& w, bool running);
// From the apply button's click until the apply's end has been shown.
bool ApplyRuns(Window& w);
// A restore of the hero `record` is asked for: the status line is its own.
void ShowRestoreOf(Window& w, int record);
// The shown hero's applied skin (its field 24, when the hero has that skin)
// carries the badge in the panel, and no other skin does.
void ShowAppliedSkinBadge(Window& w);
// The progress timer's reading of the running download.
void ShowApplyProgress(Window& w, int position, const Text& line);
// True while 按钮EX1 offers to cancel the shown hero's download.
bool ApplyOffersCancel(Window& w);
// The cancel was asked for: the button waits, disabled, for the apply's end.
void ApplyCancelAsked(Window& w);
// The tick of the clear-all notice's timer: the notice goes.
void ClearedNoticeTick(Window& w);
// The apply button's texts.
Text ApplyButtonText();    // 应用皮肤
Text CancelButtonText();   // 取消下载
Text ClearedNoticeText();  // 已清除所有皮肤
constexpr int kClearedNoticeMs = 5000;

// The game folder in the directory box; on the window thread.
void ShowGameDirectory(Window& w, const Text& folder);

}  // namespace ui
