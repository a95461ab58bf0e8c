#include "app/Apply.h"

#include <memory>
#include <mutex>

#include "app/Downloads.h"
#include "app/Globals.h"
#include "app/StartUp.h"
#include "base/Log.h"
#include "catalog/HeroDatabase.h"
#include "skins/GameDirectory.h"
#include "ui/ApplyView.h"
#include "ui/ControlNames.h"
#include "ui/SkinPanel.h"

namespace {

// The window's view, and the archive's name and address kept in the
// process's state for the rest of the program.
class ProcessApplyObserver : public ui::ApplyView {
public:
    void Located(const Text& archiveName, const Text& address) override {
        if (!archiveName.empty()) currentArchiveName.Set(archiveName);
        downloadUrl.Set(address);
    }
};

// The applier with the services it holds a reference to.
struct ProcessApply {
    Services services;
    SkinApplier applier;
    ProcessApply(const Services& s, ApplyObserver& observer)
        : services(s), applier(TheHeroDatabase(), services, observer) {}
};

// Never destroyed: a download's end may reach them while the process exits.
std::mutex applyMutex;
ProcessApplyObserver& Observer() {
    static auto* observer = new ProcessApplyObserver;
    return *observer;
}
std::shared_ptr<ProcessApply>& Current() {
    static auto* current = new std::shared_ptr<ProcessApply>;
    return *current;
}
bool currentStopped = false;

std::shared_ptr<ProcessApply> CurrentApply() {
    std::lock_guard<std::mutex> lock(applyMutex);
    return Current();
}

}  // namespace

void CreateProcessApplier(const Services& services) {
    std::shared_ptr<ProcessApply> previous;
    {
        std::lock_guard<std::mutex> lock(applyMutex);
        previous = std::move(Current());
    }
    if (previous) previous->applier.Stop();
    auto next = std::make_shared<ProcessApply>(services, Observer());
    std::lock_guard<std::mutex> lock(applyMutex);
    Current() = std::move(next);
    currentStopped = false;
}

void CreateProcessApplierOnce() {
    {
        std::lock_guard<std::mutex> lock(applyMutex);
        if (Current() && !currentStopped) return;
    }
    CreateProcessApplier(ProcessStartUp()->services());
}

void StopApplies() {
    std::shared_ptr<ProcessApply> current;
    {
        std::lock_guard<std::mutex> lock(applyMutex);
        current = Current();
        currentStopped = true;
    }
    if (current) current->applier.Stop();
}

bool WaitForAppliesToEnd(int timeoutMs) {
    const std::shared_ptr<ProcessApply> current = CurrentApply();
    return !current || current->applier.WaitUntilIdle(timeoutMs);
}

void ApplySelectedSkin() {
    const Text button = ui::ApplyButtonName();
    if (mainWindow.Disabled(button)) return;
    const std::shared_ptr<ProcessApply> current = CurrentApply();
    if (!current) return;
    if (ui::ApplyOffersCancel()) {
        ui::ApplyCancelAsked();
        // No wait here: the end comes through the view like any other.
        current->applier.Cancel(0);
        return;
    }
    // Only a skin of the hero shown: its list holds one item per skin.
    const int record = ui::SelectedHeroRecord();
    const int skin = selectedSkin;
    if (record < 1 || skin < 1 || skin > mainWindow.ListItemCount(ui::SkinListName())) return;
    mainWindow.SetDisabled(button, true);
    ui::ShowApplyRunning(true);
    SkinChoice choice;
    choice.record = record;
    choice.skin = skin;
    choice.gameDirectory = GameDirectory.Get();
    choice.apiHost = current->services.settings.apiHost;
    if (current->applier.Start(choice)) return;
    mainWindow.SetDisabled(button, false);
    ui::ShowApplyRunning(false);
}

void RestoreShownHero() {
    const Text button = ui::RestoreButtonName();
    if (mainWindow.Disabled(button) || !mainWindow.Visible(button)) return;
    const std::shared_ptr<ProcessApply> current = CurrentApply();
    const int record = ui::SelectedHeroRecord();
    // The applier refuses while an apply runs, saying nothing: the line of
    // that apply stays its hero's then.
    if (!current || record < 1 || !current->applier.WaitUntilIdle(0)) return;
    ui::ShowRestoreOf(record);
    current->applier.Restore(GameDirectory.Get(), record);
}

void ClearAllSkins() {
    if (const std::shared_ptr<ProcessApply> current = CurrentApply()) current->applier.ClearAll(GameDirectory.Get());
}

void DiscoverGameDirectory() {
    const GameFolder found = DiscoverGameFolder(*registryReader);
    if (!found.unsupported.empty())
        Log("start", "game folder in the registry refused: " + found.unsupported +
                         " has characters code page 936 cannot hold ('?' here); taken as no folder");
    else
        Log("start", found.folder.empty() ? Text("no game folder in the registry")
                                          : "game folder " + found.folder + " (from the registry)");
    GameDirectory.Set(found.folder);
    ui::ShowGameDirectory(found.folder);
}

void ChooseGameDirectory() {
    const GameFolder chosen = ChooseGameFolder(GameDirectory.Get());
    if (!chosen.unsupported.empty())
        Log("start", "chosen game folder refused: " + chosen.unsupported +
                         " has characters code page 936 cannot hold ('?' here)");
    if (chosen.source != GameFolder::Source::Chosen) return;
    Log("start", "game folder " + chosen.folder + " (chosen by the user)");
    ui::ShowGameDirectory(chosen.folder);
    GameDirectory.Set(chosen.folder);
}

void LinkApplyHandlers(ui::ProcessLinks& links) {
    links.discoverGameDirectory = &DiscoverGameDirectory;
    links.chooseGameDirectory = &ChooseGameDirectory;
    links.applySkin = &ApplySelectedSkin;
    links.restoreHero = &RestoreShownHero;
    links.clearAllSkins = &ClearAllSkins;
    links.progressTick = &ShowDownloadProgress;
}
