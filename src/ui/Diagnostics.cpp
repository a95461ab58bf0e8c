// The menu's "诊断信息": the report of the program's state, shown at once;
// the listed archives are checked on a worker, and the window's text is
// replaced when their verdicts come.
#include <atomic>
#include <thread>

#include "base/Log.h"
#include "catalog/HeroDatabase.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "remote/Diagnostics.h"
#include "ui/DiagnosticsWindow.h"
#include "ui/Handlers.h"
#include "ui/WindowState.h"

namespace {

// Each opening's number: verdicts of an earlier one are not shown.
std::atomic<int> diagnosticsRound{0};

DiagnosticsInput WindowInput() {
    DiagnosticsInput input;
    input.scalePercent = ui::MainWindowScalePercent();
    input.game.folder = ui::LinkedGameDirectory();
    input.game.source = DiagnosedGameFolderSource(input.game.folder, RegistryReader());
    input.programFolder = platform::ProgramDirectory();
    input.settings = LoadSettings();
    HeroDatabase& catalogue = TheHeroDatabase();
    input.catalogueOpen = catalogue.IsOpen();
    if (input.catalogueOpen)
        input.catalogueState = "opened";
    else if (catalogue.LastError() != CatalogueError::None)
        input.catalogueState = DescribeCatalogueError(catalogue.LastError());
    return input;
}

}  // namespace

void ShowDiagnostics() {
    DiagnosticReport report = GatherDiagnostics(WindowInput());
    ui::OpenDiagnosticsWindow(FormatDiagnostics(report));
    Log("ui", "diagnostics shown: " + std::to_string(report.listed.size()) + " listed archives to check");
    const int round = ++diagnosticsRound;
    if (report.listed.empty()) return;
    // Detached: it only reads the archives and posts, and the main window's
    // model outlives every thread (a post after the window has gone is
    // dropped), so it may still run when the program ends.
    std::thread([report = std::move(report), round]() mutable {
        CheckListedArchives(report.game.folder, report.listed);
        Text text = FormatDiagnostics(report);
        mainWindow.Post([text = std::move(text), round] {
            if (round == diagnosticsRound && ui::DiagnosticsWindowOpen()) ui::SetDiagnosticsText(text);
        });
    }).detach();
}
