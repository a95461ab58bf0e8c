/*
 * Builds the program's parts, wires them to the window through closures and takes them down in a
 * fixed order. Window events arrive through Links() and run the folder, start-up, apply and
 * reapply steps; services() gives the start-up and the applier their way to the downloads, the
 * message box and the browser. The start-up and reapply workers watch shuttingDown_, which
 * Shutdown sets before it joins them.
 */
#include "app/Program.h"

#include <chrono>
#include <utility>

#include "app/StartUp.h"
#include "base/Log.h"
#include "catalog/HeroDatabase.h"
#include "platform/Browser.h"
#include "platform/Dialogs.h"
#include "skins/GameDirectory.h"
#include "skins/Reapply.h"
#include "ui/AdSlots.h"
#include "ui/ApplyView.h"
#include "ui/LostSkins.h"

// applier_ keeps references to heroes_ and window_, which are declared before it and so are made
// earlier and destroyed later.
Program::Program(Settings settings) : settings_(std::move(settings)), window_(heroes_), applier_(heroes_, window_) {
    // Made before the start-up and the applier, whose services lead to it.
    downloads_.Create(settings_);
    startUp_ = std::make_shared<StartUp>(*this, services());
    applier_.Create(services());
    // Linked last: the links reach the start-up and the applier, which must exist by then.
    window_.Link(Links());
}

Program::~Program() {
    Shutdown();
}

Services Program::services() {
    Services services;
    services.settings = settings_;
    // The closures hold `this`, so no copy of these services may be called once the program is
    // gone.
    services.startDownload = [this](const DownloadRequest& request) { return downloads_.Add(request); };
    services.cancelDownload = [this](int timeoutMs) { return downloads_.Cancel(timeoutMs); };
    services.messageBox = &platform::ShowMessageBox;
    services.openAddress = &OpenInBrowser;
    return services;
}

std::shared_ptr<StartUp> Program::startUp() {
    std::lock_guard<std::mutex> lock(startUpMutex_);
    return startUp_;
}

void Program::ReplaceStartUp(Services services) {
    auto fresh = std::make_shared<StartUp>(*this, std::move(services));
    std::shared_ptr<StartUp> old;
    {
        std::lock_guard<std::mutex> lock(startUpMutex_);
        old = std::exchange(startUp_, std::move(fresh));
    }
    // Joined outside the lock, which startUp() needs too: its callers would otherwise wait for the
    // old worker to finish.
    if (old) old->Join();
}

void Program::CheckRemoteConfig() {
    // This copy keeps the start-up alive to the end of the call even if ReplaceStartUp swaps in
    // another.
    const std::shared_ptr<StartUp> current = startUp();
    const ProgramPlace place = ProgramPlaceFromSettings(current->services().settings);
    ui::ShowStatisticsPage(window_, place.makerHost);
    // Joined by Shutdown.
    current->Start(place);
}

void Program::DiscoverGameDirectory() {
    const GameFolder found = DiscoverGameFolder(registry_, settings_.gameFolder);
    if (!found.unsupported.empty())
        Log("start", "game folder in the registry refused: " + found.unsupported +
                         " has characters code page 936 cannot hold ('?' here); taken as no folder");
    else if (found.source == GameFolder::Source::Remembered)
        Log("start", "game folder " + found.folder + " (chosen before; the registry names none)");
    else
        Log("start", found.folder.empty() ? Text("no game folder in the registry")
                                          : "game folder " + found.folder + " (from the registry)");
    // Reached in every case, so an empty result also replaces a folder known before. Set ahead of
    // the refresh, which is handed just the window, whose link reads this text.
    gameDirectory.Set(found.folder);
    ui::ShowGameDirectory(window_, found.folder);
    ui::RefreshLostSkins(window_);
}

void Program::ChooseGameDirectory() {
    GameFolderDialogs dialogs;
    const Text selection = folderBrowserSelection.Get();
    dialogs.browse = [&selection](const Text& prompt, const Text& current, bool* exact) {
        return platform::BrowseForFolder(prompt, selection.empty() ? current : selection, exact);
    };
    dialogs.tell = [](const Text& text, const Text& title) {
        platform::ShowMessageBox(text, title, platform::kMbOk | platform::kMbIconInformation);
    };
    const GameFolder chosen = ChooseGameFolder(gameDirectory.Get(), dialogs);
    if (!chosen.unsupported.empty())
        Log("start", "chosen game folder refused: " + chosen.unsupported +
                         " has characters code page 936 cannot hold ('?' here)");
    // Unless the source is Chosen, the folder known so far stays in the settings, the box and
    // gameDirectory.
    if (chosen.source != GameFolder::Source::Chosen) return;
    Log("start", "game folder " + chosen.folder + " (chosen by the user)");
    // A failed write is only logged; the folder still holds for this run.
    if (!RememberGameFolder(settings_, chosen.folder))
        Log("start", "the chosen game folder is not remembered: x.ini cannot be written");
    ui::ShowGameDirectory(window_, chosen.folder);
    gameDirectory.Set(chosen.folder);
    ui::RefreshLostSkins(window_);
}

void Program::ReapplyChoices() {
    // Copied now, so the worker keeps to this folder even if another is chosen while it runs.
    const Text game = gameDirectory.Get();
    std::lock_guard<std::mutex> lock(reapplyMutex_);
    if (reapplying_ || game.empty() || shuttingDown_) return;
    // Joining with the mutex held cannot deadlock: the worker clears reapplying_ under this mutex,
    // so once false is seen here it has let go and only has to return. Without the join, assigning
    // over a joinable thread would terminate the process.
    if (reapplyWorker_.joinable()) reapplyWorker_.join();  // ended: it cleared reapplying_
    reapplying_ = true;
    ui::ShowReapplyRunning(window_, true);
    Log("list", "reapply: the choices the list no longer holds, listed again");
    // The mutex is held until the thread is stored, so the worker cannot report its end before
    // reapplyWorker_ holds it.
    reapplyWorker_ = std::thread([this, game] {
        // The leading :: picks the free function; the plain name would mean this member.
        const Reapply result = ::ReapplyChoices(game, [this](int done, int total) {
            if (!shuttingDown_) ui::PostReapplyProgress(window_, done, total);
        });
        // Posted before the flag is cleared, so a waiter in WaitUntilReapplied wakes with the end
        // already posted, unless shutdown has begun.
        if (!shuttingDown_) ui::PostReapplyEnded(window_, result);
        std::lock_guard<std::mutex> lock(reapplyMutex_);
        reapplying_ = false;
        reapplyEnded_.notify_all();
    });
}

bool Program::WaitUntilReapplied(int timeoutMs) {
    std::unique_lock<std::mutex> lock(reapplyMutex_);
    // The condition is tested before waiting, so with no worker this is true at once; false means
    // the time ran out with one still running.
    return reapplyEnded_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !reapplying_; });
}

ui::ProcessLinks Program::Links() {
    ui::ProcessLinks links;
    links.settings = [this] { return settings_; };
    links.gameDirectory = [this] { return gameDirectory.Get(); };
    links.officialSite = [this] { return officialSite.Get(); };
    // Asked of the current start-up at each call, so services given to ReplaceStartUp count here,
    // not settings_.
    links.makerHost = [this] { return startUp()->services().settings.makerHost; };
    links.openAddress = [this](const Text& address) {
        const std::shared_ptr<StartUp> current = startUp();
        // Services given to ReplaceStartUp may leave openAddress unset; the click then does
        // nothing.
        if (current->services().openAddress) current->services().openAddress(address);
    };
    links.startRemoteSteps = [this] { CheckRemoteConfig(); };
    links.discoverGameDirectory = [this] { DiscoverGameDirectory(); };
    links.chooseGameDirectory = [this] { ChooseGameDirectory(); };
    // The folder is read at the click, not when the link is made, so a later choice takes effect.
    links.applySkin = [this] { applier_.ApplySelectedSkin(gameDirectory.Get()); };
    links.restoreHero = [this] { applier_.RestoreShownHero(gameDirectory.Get()); };
    links.clearAllSkins = [this] { applier_.ClearAll(gameDirectory.Get()); };
    links.reapplyChoices = [this] { ReapplyChoices(); };
    links.progressTick = [this] {
        const DownloadProgress progress = downloads_.ReadProgress();
        ui::ShowApplyProgress(window_, progress.barPosition, progress.line);
    };
    return links;
}

void Program::Shutdown() {
    // exchange returns the earlier value, so only the first caller goes on; the destructor's call
    // after an explicit Shutdown ends here.
    if (shuttingDown_.exchange(true)) return;
    // Seeing the shutdown, the start-up worker starts no new step.
    startUp()->Join();
    // No worker may outlive the shutdown: exit's clean-up would race it.
    // First, so that the end of a download stopped below registers nothing.
    applier_.Stop();
    downloads_.Stop();
    {
        // Joined before the window's state goes: its posts name the window.
        std::unique_lock<std::mutex> lock(reapplyMutex_);
        // Moved out under the mutex but joined after the unlock, because the worker needs the
        // mutex to clear reapplying_ and a join holding it would never return. A ReapplyChoices
        // that gets the mutex later sees shuttingDown_ and starts no new worker.
        std::thread worker = std::move(reapplyWorker_);
        lock.unlock();
        if (worker.joinable()) worker.join();
    }
    window_.Release();
    // The window's links no longer reach this program.
    window_.Link({});
}
