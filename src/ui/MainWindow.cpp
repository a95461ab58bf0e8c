#include "ui/MainWindow.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "ui/ApplyView.h"
#include "ui/Colours.h"
#include "ui/Handlers.h"
#include "ui/LostSkins.h"
#include "ui/SkinPanel.h"
#include "ui/WindowState.h"

namespace ui {

bool ShowUpdateNotice(Window& w, const Text& notice) {
    // Message box flags and answer of the notice (Win32 values).
    constexpr unsigned kMbYesNo = 0x4;
    constexpr unsigned kMbTaskModal = 0x2000;
    constexpr int kIdYes = 6;
    return w.pack.Post([&w, notice] {
        const int answer = platform::ShowMessageBox(notice, Gbk("发现更新"), kMbYesNo | kMbTaskModal);
        if (answer == kIdYes) w.OpenAddress(w.LinkedOfficialSite());
        if (pack::Host* host = w.pack.host()) host->Close();
    });
}

}  // namespace ui

void OnWindowCreated(Window& w) {
    SetUpMainMenu(w);
    w.pack.SetTop(ui::MarkerName(), ui::kMarkerTopHome);
    w.RunLinked(&ui::ProcessLinks::discoverGameDirectory);
    w.RunLinked(&ui::ProcessLinks::startRemoteSteps);
}

void SetUpMainMenu(Window& w) {
    w.menu.SetUp([&w](int number) { OnMainMenuItem(w, number); },
                 {ui::colours::kMenuText, ui::colours::kMenuHot, 25, 0, 16, 16, 3, 3, 0});
    w.menu.AddMenuItem(1, Gbk("官方网站"));
    w.menu.AddMenuItem(2, Gbk("诊断信息"));
}

void OnMainMenuItem(Window& w, int number) {
    if (number == 1) w.OpenAddress(w.LinkedOfficialSite());
    if (number == 2) ShowDiagnostics(w);
}

void OnPageChanged(Window& w) {
    switch (w.pack.CurrentPage(ui::TabName())) {
        case 1:
            w.pack.SetTop(ui::MarkerName(), ui::kMarkerTopHome);
            break;
        case 2:
            if (!w.LinkedGameDirectory().empty()) {
                w.pack.SetTop(ui::MarkerName(), ui::kMarkerTopHeroes);
                BuildFullHeroList(w);
                // An open panel follows the list as it now stands.
                ui::ShowAppliedSkinBadge(w);
                ui::ShowApplyOf(w, ui::SelectedHeroRecord(w));
                ui::RefreshLostSkins(w);
            } else {
                w.pack.SetCurrentPage(ui::TabName(), 1);
                platform::ShowMessageBox(Gbk("未获取到游戏目录,请手动选择!"), Gbk("提示"),
                                         platform::kMbIconInformation);
            }
            break;
        default:
            break;
    }
}

// The menu opens under its button (the window places it by the button).
void OnMenuButtonClick(Window& w) {
    w.menu.PopUp(w.pack, 80, 0);
}

void OnMinimiseButtonClick(Window& w) {
    if (pack::Host* host = w.pack.host()) host->Minimise();
}

void OnExitButtonClick(Window& w) {
    if (pack::Host* host = w.pack.host()) host->Close();
}

// The window has no caption: pressing on the background starts the system's
// move loop, as a press on a caption would (WM_NCLBUTTONDOWN, HTCAPTION).
void OnBackgroundLeftDown(Window& w) {
    if (pack::Host* host = w.pack.host()) host->BeginDrag();
}
