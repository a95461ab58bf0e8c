// The process: its settings, the hero catalogue, the main window's state, the
// game folder, the background download, the start-up and the applier. WinMain makes one, hands the window its links and
// shuts it down when the window is gone; tests make their own. Nothing of it
// is global: what needs a part is handed it.
//
// Worker threads and download callbacks read the texts while the window
// thread writes them, so they are SharedText (a copy is read under a lock).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/Apply.h"
#include "base/SharedText.h"
#include "catalog/HeroDatabase.h"
#include "net/BackgroundDownload.h"
#include "net/Services.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "ui/WindowState.h"

class StartUp;

class Program {
public:
    // Everything made with `settings`, read once at start. The window's links
    // are this program's until it is shut down.
    explicit Program(Settings settings);
    ~Program();  // Shutdown()
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const Settings& settings() const { return settings_; }
    // The program's own services: the settings, this program's downloads,
    // the message box and the browser.
    Services services();

    SharedText gameDirectory;  // empty while none is known
    SharedText officialSite;   // the maker's site (remote configuration)
    // The folder the browser opens at in place of the game folder (testing
    // mode), so that a test's choice does not depend on the registry.
    SharedText folderBrowserSelection;

    // The hero catalogue: opened by the start-up, read by the window and the
    // applier.
    HeroDatabase& heroes() { return heroes_; }
    // The main window's state; the window shows it until the shutdown.
    ui::Window& window() { return window_; }
    BackgroundDownload& downloads() { return downloads_; }
    ProcessApplier& applier() { return applier_; }
    // The current start-up. Shared: a download's end that is being
    // delivered keeps the start-up it belongs to.
    std::shared_ptr<StartUp> startUp();
    // A fresh start-up with `services` (tests); the old one's worker is joined.
    void ReplaceStartUp(Services services);

    // The window has been created (window thread): the web view's page is
    // set at once, the remote steps run on the start-up's worker.
    void CheckRemoteConfig();
    // The game folder from the registry, or from the folder browser, shown
    // in the directory box.
    void DiscoverGameDirectory();
    void ChooseGameDirectory();
    // 一键恢复 (window thread): the choices a game update left unlisted
    // listed again on a worker; nothing while one runs.
    void ReapplyChoices();
    // Blocks until no such worker runs or `timeoutMs` passed (tests).
    bool WaitUntilReapplied(int timeoutMs);

    // The window's links to this program.
    ui::ProcessLinks Links();

    // Stops and joins every worker (start-up, applier, download), then
    // empties the window's state; once, later calls do nothing.
    void Shutdown();
    // True once shutdown has begun; workers stop touching the window then.
    bool ShuttingDown() const { return shuttingDown_; }

private:
    const Settings settings_;
    HeroDatabase heroes_;
    ui::Window window_;  // before the parts that report to it
    RegistryReader registry_;
    BackgroundDownload downloads_;
    ProcessApplier applier_;
    std::mutex startUpMutex_;
    std::shared_ptr<StartUp> startUp_;
    std::atomic<bool> shuttingDown_{false};
    std::mutex reapplyMutex_;
    std::condition_variable reapplyEnded_;
    bool reapplying_ = false;
    std::thread reapplyWorker_;
};
