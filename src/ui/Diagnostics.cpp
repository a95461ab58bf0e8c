// The menu's "诊断信息": the report of the program's state, shown at once;
// the listed archives are checked on a worker, and the window's text is
// replaced when their verdicts come.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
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

// The checking workers, owned: the shutdown joins them (no thread may
// outlive it), and each opening joins those that have ended.
struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};
std::mutex workersMutex;
std::list<Worker>& Workers() {
    static auto* workers = new std::list<Worker>;
    return *workers;
}

DiagnosticsInput WindowInput() {
    DiagnosticsInput input;
    input.scalePercent = ui::MainWindowScalePercent();
    input.game.folder = ui::LinkedGameDirectory();
    input.game.source = DiagnosedGameFolderSource(input.game.folder, RegistryReader());
    input.programFolder = platform::ProgramDirectory();
    input.settings = ui::LinkedSettings();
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
    std::lock_guard<std::mutex> lock(workersMutex);
    Workers().remove_if([](Worker& worker) {
        if (!*worker.ended) return false;
        worker.thread.join();
        return true;
    });
    Worker& worker = Workers().emplace_back();
    // A post after the window has gone is dropped.
    worker.thread = std::thread([report = std::move(report), round, ended = worker.ended]() mutable {
        CheckListedArchives(report.game.folder, report.listed);
        Text text = FormatDiagnostics(report);
        mainWindow.Post([text = std::move(text), round] {
            if (round == diagnosticsRound && ui::DiagnosticsWindowOpen()) ui::SetDiagnosticsText(text);
        });
        *ended = true;
    });
}

void JoinDiagnosticsWorkers() {
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        workers.swap(Workers());
    }
    for (Worker& worker : workers) worker.thread.join();
}
