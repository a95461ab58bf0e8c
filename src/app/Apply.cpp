/*
 * Turns the window's apply, restore and clear-all clicks into calls on a replaceable applier held
 * by a shared pointer. Each handler copies the pointer under the mutex and calls the applier with
 * the mutex free, so a replacement cannot destroy an applier still in use. Until Create has stored
 * one, the handlers find null and do nothing.
 */
#include "app/Apply.h"

#include "ui/ControlNames.h"
#include "ui/SkinPanel.h"
#include "ui/WindowState.h"

ProcessApplier::~ProcessApplier() {
    Stop();
}

std::shared_ptr<ProcessApplier::Current> ProcessApplier::Applier() {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

void ProcessApplier::Create(const Services& services) {
    std::shared_ptr<Current> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        previous = std::move(current_);
    }
    // Stopped with the mutex free, so that other threads calling Applier() are not held up while
    // it ends; they get null meanwhile.
    if (previous) previous->applier.Stop();
    auto next = std::make_shared<Current>(services, database_, view_);
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = std::move(next);
}

void ProcessApplier::Stop() {
    if (const std::shared_ptr<Current> current = Applier()) current->applier.Stop();
}

bool ProcessApplier::WaitUntilIdle(int timeoutMs) {
    const std::shared_ptr<Current> current = Applier();
    // No applier counts as idle, so the answer is true at once.
    return !current || current->applier.WaitUntilIdle(timeoutMs);
}

void ProcessApplier::ApplySelectedSkin(const Text& gameDirectory) {
    ui::Window& w = window_;
    const Text button = ui::ApplyButtonName();
    if (w.pack.Disabled(button)) return;
    const std::shared_ptr<Current> current = Applier();
    if (!current) return;
    if (ui::ApplyOffersCancel(w)) {
        ui::ApplyCancelAsked(w);
        // No wait here: the end comes through the view like any other.
        current->applier.Cancel(0);
        return;
    }
    // Only a skin of the hero shown: its list holds one item per skin.
    const int record = ui::SelectedHeroRecord(w);
    const int skin = w.selectedSkin;
    // Both numbers count from 1: with 5 items listed, skin 5 passes, while 0 or 6 ends the click
    // with the button unchanged.
    if (record < 1 || skin < 1 || skin > w.pack.ListItemCount(ui::SkinListName())) return;
    // Set before Start, so that these lines cannot overwrite what the running apply shows; a
    // refused Start has both undone below.
    w.pack.SetDisabled(button, true);
    ui::ShowApplyRunning(w, true);
    SkinChoice choice;
    choice.record = record;
    choice.skin = skin;
    choice.gameDirectory = gameDirectory;
    choice.apiHost = current->services.settings.apiHost;
    if (current->applier.Start(choice)) return;
    w.pack.SetDisabled(button, false);
    ui::ShowApplyRunning(w, false);
}

void ProcessApplier::RestoreShownHero(const Text& gameDirectory) {
    ui::Window& w = window_;
    const Text button = ui::RestoreButtonName();
    if (w.pack.Disabled(button) || !w.pack.Visible(button)) return;
    const std::shared_ptr<Current> current = Applier();
    const int record = ui::SelectedHeroRecord(w);
    // The applier refuses while an apply runs, saying nothing: the line of
    // that apply stays its hero's then.
    if (!current || record < 1 || !current->applier.WaitUntilIdle(0)) return;
    ui::ShowRestoreOf(w, record);
    current->applier.Restore(gameDirectory, record);
}

void ProcessApplier::ClearAll(const Text& gameDirectory) {
    // No idle check here, unlike the restore: the applier gets the call even while an apply runs.
    if (const std::shared_ptr<Current> current = Applier()) current->applier.ClearAll(gameDirectory);
}
