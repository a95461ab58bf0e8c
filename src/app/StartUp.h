// The process's start-up: the remote steps (configuration check, catalogue
// refresh) on a worker of their own so that the window paints and answers
// meanwhile, what the process and the window make of their reports, and the
// end of the catalogue's download.
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "net/Services.h"
#include "remote/RemoteConfig.h"

// The program's own services: x.ini's settings, the process's downloader,
// the message box and the browser.
Services ProgramServices();

// The configuration goes into the process's globals; everything the window
// shows is posted to the window thread, one closure per report. Without a
// window (the CLI) nothing is shown, but the box of a held catalogue.
class WindowStartUpObserver : public StartUpObserver {
public:
    explicit WindowStartUpObserver(Services services) : services_(std::move(services)) {}
    bool Stopping() override;
    void ConfigFetched(const RemoteConfig& config) override;
    void UpdateAnnounced(const RemoteConfig& config) override;
    void DownloadingCatalogue(const Text& fileName) override;
    void CatalogueOpened() override;
    void AdBlockLoaded(const AdBlock& block) override;
    void AdPictureArrived(int banner, const Bytes& picture) override;
    void CatalogueHeld() override;

private:
    const Services services_;
};

// One start-up: its worker, its catalogue refresh and its last report.
class StartUp {
public:
    // Reports go to a WindowStartUpObserver of its own.
    explicit StartUp(Services services);
    StartUp(Services services, StartUpObserver& observer);
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;
    ~StartUp();

    // RunStartUpChecks on a worker; a worker still running is joined first,
    // and the refresh's earlier outcome forgotten.
    void Start(const ProgramPlace& place);
    // Waits for the worker and gives its report (the default one when none
    // ran). Shutdown calls it after ShuttingDown has become true: the worker
    // then starts nothing new and its request in flight ends within the HTTP
    // timeouts, so the wait is bounded. Never called on the worker itself.
    StartUpReport Join();
    HeroDataRefresh& refresh() { return refresh_; }
    const Services& services() const { return refresh_.services(); }

private:
    std::unique_ptr<WindowStartUpObserver> ownObserver_;
    StartUpObserver& observer_;
    HeroDataRefresh refresh_;
    std::mutex mutex_;
    std::thread thread_;
    StartUpReport report_;
};

// ---- The process's start-up (ProcessStartUp in app/Globals.h) ----

void StartStartUpWorker(const ProgramPlace& place);
StartUpReport JoinStartUpWorker();
// The outcome of the process's catalogue refresh once it has ended; Pending
// when `timeoutMs` ran out first.
CatalogueReport WaitForHeroDataRefresh(int timeoutMs);
// The window has been created (window thread): the web view's page is set at
// once, everything that waits on the network runs on the worker.
void CheckRemoteConfig();
