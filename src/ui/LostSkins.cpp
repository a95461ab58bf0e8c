/*
 * Tells the user how many choices can be listed again, and follows the worker that does it.
 * RefreshLostSkins counts and ShowNotice writes the result to both pages. A worker's posted
 * progress takes the place of the count in the same labels; its posted end enables the buttons and
 * counts again.
 */
#include "ui/LostSkins.h"

#include <string>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "ui/ApplyView.h"
#include "ui/ControlNames.h"
#include "ui/Handlers.h"
#include "ui/SkinPanel.h"
#include "ui/WindowState.h"

namespace ui {

namespace {

// An empty `text` hides the labels; the buttons follow `withButton` alone.
void ShowNotice(Window& w, const Text& text, bool withButton) {
    for (int page : {1, 2}) {
        w.pack.SetText(LostSkinsLabelName(page), text);
        w.pack.SetTooltip(LostSkinsLabelName(page), text);
        w.pack.SetVisible(LostSkinsLabelName(page), !text.empty());
        w.pack.SetVisible(ReapplyButtonName(page), withButton);
    }
}

}  // namespace

Text ReapplyButtonText() {
    return Gbk("一键恢复");
}

Text LostSkinsText(int count) {
    return Gbk("游戏更新后，") + std::to_string(count) + Gbk(" 个英雄的皮肤已失效");
}

Text ReapplyProgressText(int done, int total) {
    return Gbk("正在检查皮肤文件 ") + std::to_string(done) + "/" + std::to_string(total);
}

// No linked folder, or a list state that cannot be read, counts as 0 and hides the notice. The
// order of the || matters: RestorableChoices uses `state` only after it was read.
void RefreshLostSkins(Window& w) {
    const Text game = w.LinkedGameDirectory();
    ArchiveListState state;
    const int count = game.empty() || !ReadArchiveListState(game, state)
                          ? 0
                          : static_cast<int>(RestorableChoices(game, state).size());
    ShowNotice(w, count > 0 ? LostSkinsText(count) : Text(), count > 0);
}

void ShowReapplyRunning(Window& w, bool running) {
    for (int page : {1, 2}) w.pack.SetDisabled(ReapplyButtonName(page), running);
}

void PostReapplyProgress(Window& w, int done, int total) {
    w.pack.Post([&w, done, total] { ShowNotice(w, ReapplyProgressText(done, total), true); });
}

// The failures are joined before the post and copied into it, because `result` is a reference and
// may be gone when the posted step runs.
void PostReapplyEnded(Window& w, const Reapply& result) {
    Text named;
    for (const ReapplyOutcome& outcome : result.outcomes)
        if (!outcome.listed) named += outcome.choice.hero + Gbk("：") + outcome.reason + "\r\n";
    if (!result.written) named += Gbk("写入配置文件失败!") + (result.reason.empty() ? Text() : result.reason) + "\r\n";
    w.pack.Post([&w, named] {
        ShowReapplyRunning(w, false);
        // On page 1 nothing is rebuilt here: OnPageChanged does the same work on the switch to
        // page 2.
        if (w.pack.CurrentPage(TabName()) == 2) {
            BuildFullHeroList(w);
            ShowAppliedSkinBadge(w);
            ShowApplyOf(w, SelectedHeroRecord(w));
        }
        // Ahead of the box, so that the new count has replaced the last progress text while the
        // box waits.
        RefreshLostSkins(w);
        if (!named.empty())
            platform::ShowMessageBox(Gbk("以下英雄的皮肤未能恢复：\r\n") + named, Gbk("提示"),
                                     platform::kMbIconInformation);
    });
}

}  // namespace ui
