#include "ui/MainWindow.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "ui/Colours.h"
#include "ui/Handlers.h"
#include "ui/WindowState.h"

namespace ui {

bool ShowUpdateNotice(const Text& notice) {
    // Message box flags and answer of the notice (Win32 values).
    constexpr unsigned kMbYesNo = 0x4;
    constexpr unsigned kMbTaskModal = 0x2000;
    constexpr int kIdYes = 6;
    return mainWindow.Post([notice] {
        const int answer = platform::ShowMessageBox(notice, Gbk("发现更新"), kMbYesNo | kMbTaskModal);
        if (answer == kIdYes) OpenAddress(LinkedOfficialSite());
        if (pack::Host* host = mainWindow.host()) host->Close();
    });
}

}  // namespace ui

void OnWindowCreated() {
    SetUpMainMenu();
    mainWindow.SetTop(ui::MarkerName(), ui::kMarkerTopHome);
    ui::RunLinked(&ui::ProcessLinks::discoverGameDirectory);
    ui::RunLinked(&ui::ProcessLinks::startRemoteSteps);
}

void SetUpMainMenu() {
    mainMenu->SetUp(&OnMainMenuItem, {ui::colours::kMenuText, ui::colours::kMenuHot, 25, 0, 16, 16, 3, 3, 0});
    mainMenu->AddMenuItem(1, Gbk("官方网站"));
    mainMenu->AddMenuItem(2, Gbk("诊断信息"));
}

void OnMainMenuItem(int number) {
    if (number == 1) ui::OpenAddress(ui::LinkedOfficialSite());
    if (number == 2) ShowDiagnostics();
}

void OnPageChanged() {
    switch (mainWindow.CurrentPage(ui::TabName())) {
        case 1:
            mainWindow.SetTop(ui::MarkerName(), ui::kMarkerTopHome);
            break;
        case 2:
            if (!ui::LinkedGameDirectory().empty()) {
                mainWindow.SetTop(ui::MarkerName(), ui::kMarkerTopHeroes);
                BuildFullHeroList();
            } else {
                mainWindow.SetCurrentPage(ui::TabName(), 1);
                platform::ShowMessageBox(Gbk("未获取到游戏目录,请手动选择!"), Gbk("提示"),
                                         platform::kMbIconInformation);
            }
            break;
        default:
            break;
    }
}

// The menu opens under its button (the window places it by the button).
void OnMenuButtonClick() {
    mainMenu->PopUp(mainWindow, 80, 0);
}

void OnMinimiseButtonClick() {
    if (pack::Host* host = mainWindow.host()) host->Minimise();
}

void OnExitButtonClick() {
    if (pack::Host* host = mainWindow.host()) host->Close();
}

// The window has no caption: pressing on the background starts the system's
// move loop, as a press on a caption would (WM_NCLBUTTONDOWN, HTCAPTION).
void OnBackgroundLeftDown() {
    if (pack::Host* host = mainWindow.host()) host->BeginDrag();
}
