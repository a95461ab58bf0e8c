// The window's side of an apply: each report of the applier becomes one
// closure posted to the window thread, which makes the whole visible change
// there. Reports come from worker threads; nothing here touches a control
// off the window thread.
#pragma once

#include <atomic>

#include "skins/SkinApply.h"

namespace ui {

class ApplyView : public ApplyObserver {
public:
    // The badge on the skin of the panel (when it still shows the hero) and
    // on the hero's item of the grid, found by record, with the status.
    void Marked(int record, int skin, const Text& status) override;
    void Status(const Text& text) override;  // 标签EX2
    // The progress timer 时钟1 starts; stops; stops with the bar at 0.
    void DownloadStarted() override;
    void DownloadRefused() override;
    void DownloadEnded() override;
    void Ended(bool listed) override;    // the apply button enabled again
    void Cleared(bool listed) override;  // the full hero list, without badges

private:
    // Counts the clear-alls; a mark posted before one is not shown after it.
    std::atomic<int> clears_{0};
};

// The game folder in the directory box; on the window thread.
void ShowGameDirectory(const Text& folder);

}  // namespace ui
