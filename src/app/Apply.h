// The process's applier and the window's handlers that need it: the apply
// and restore buttons and clear-all.
#pragma once

#include <memory>
#include <mutex>

#include "catalog/HeroDatabase.h"
#include "net/Services.h"
#include "skins/SkinApply.h"
#include "ui/ApplyView.h"
#include "ui/WindowState.h"

class ProcessApplier {
public:
    // Reports to `window`; both outlive the applier.
    ProcessApplier(HeroDatabase& database, ui::Window& window) : database_(database), window_(window), view_(window) {}
    ~ProcessApplier();  // Stop()
    ProcessApplier(const ProcessApplier&) = delete;
    ProcessApplier& operator=(const ProcessApplier&) = delete;

    // Makes the applier over `services`, reporting to the window; one still
    // in use is stopped first. Tests make their own with their settings.
    void Create(const Services& services);
    // Shutdown: stops the applier (see SkinApplier::Stop).
    void Stop();
    // Blocks until the applier runs no apply or `timeoutMs` passed.
    bool WaitUntilIdle(int timeoutMs);

    // The apply button: the hero shown and its highlighted skin, the game
    // folder and the API host of the settings, fixed at the click; while the
    // shown hero's download runs, its cancel.
    void ApplySelectedSkin(const Text& gameDirectory);
    // The restore button: the shown hero's skin taken out of the list;
    // nothing while an apply runs.
    void RestoreShownHero(const Text& gameDirectory);
    // The clear-all button.
    void ClearAll(const Text& gameDirectory);

private:
    // The applier with the services it holds a reference to.
    struct Current {
        Services services;
        SkinApplier applier;
        Current(const Services& s, HeroDatabase& database, ApplyObserver& observer)
            : services(s), applier(database, services, observer) {}
    };
    std::shared_ptr<Current> Applier();

    HeroDatabase& database_;
    ui::Window& window_;
    ui::ApplyView view_;
    std::mutex mutex_;
    // Shared: a download's end may reach the applier while another replaces it.
    std::shared_ptr<Current> current_;
};
