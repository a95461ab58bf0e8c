/*
 * Gathers the window's state into one report, shows it, then hands that same report to a worker
 * that adds the archive verdicts and formats it again. The new text returns as a task posted to
 * the window thread.
 */
#include "ui/Diagnostics.h"

#include "base/Log.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "remote/Diagnostics.h"
#include "ui/WindowState.h"

namespace ui {

namespace {

DiagnosticsInput WindowInput(Window& w) {
    DiagnosticsInput input;
    input.scalePercent = w.diagnosticsWindow.MainWindowScalePercent();
    input.game.folder = w.LinkedGameDirectory();
    input.game.source = DiagnosedGameFolderSource(input.game.folder, RegistryReader());
    input.programFolder = platform::ProgramDirectory();
    input.settings = w.LinkedSettings();
    HeroDatabase& catalogue = w.heroes;
    input.catalogueOpen = catalogue.IsOpen();
    if (input.catalogueOpen)
        input.catalogueState = "opened";
    else if (catalogue.LastError() != CatalogueError::None)
        input.catalogueState = DescribeCatalogueError(catalogue.LastError());
    return input;
}

}  // namespace

// The list is emptied under the lock but joined outside it, so the mutex is not held while a long
// check finishes.
void DiagnosticsChecks::Join() {
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (Worker& worker : workers) worker.thread.join();
}

void ShowDiagnostics(Window& w) {
    DiagnosticReport report = GatherDiagnostics(WindowInput(w));
    w.diagnosticsWindow.Open(FormatDiagnostics(report));
    Log("ui", "diagnostics shown: " + std::to_string(report.listed.size()) + " listed archives to check");
    // Taken before the return below, so an opening with nothing to check still outdates earlier
    // ones: if round 1 is checking when round 2 lists none, round 1's text is dropped.
    const int round = w.diagnosticsChecks.NextRound();
    if (report.listed.empty()) return;
    // A post after the window has gone is dropped.
    w.diagnosticsChecks.Run([&w, report = std::move(report), round]() mutable {
        CheckListedArchives(report.game.folder, report.listed);
        Text text = FormatDiagnostics(report);
        w.pack.Post([&w, text = std::move(text), round] {
            // Tested when the task runs, not when it is posted, because the window may be closed
            // or opened again in between.
            if (w.diagnosticsChecks.IsLatest(round) && w.diagnosticsWindow.IsOpen()) w.diagnosticsWindow.SetText(text);
        });
    });
}

}  // namespace ui
