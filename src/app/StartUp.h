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

class Program;

// The configuration goes into the program; everything the window shows is
// posted to the window thread, one closure per report. Without a window
// nothing is shown, but the box of a held catalogue.
class WindowStartUpObserver : public StartUpObserver {
public:
    WindowStartUpObserver(Program& program, Services services) : program_(program), services_(std::move(services)) {}
    bool Stopping() override;
    void ConfigFetched(const RemoteConfig& config) override;
    void UpdateAnnounced(const RemoteConfig& config) override;
    void CatalogueOpened() override;
    void AdBlockLoaded(const AdBlock& block) override;
    void AdPictureArrived(int banner, const Bytes& picture) override;
    void CatalogueHeld() override;

private:
    Program& program_;
    const Services services_;
};

// One start-up: its worker, its catalogue refresh and its last report.
class StartUp {
public:
    // Reports go to a WindowStartUpObserver of its own.
    StartUp(Program& program, Services services);
    // Opens the catalogue into `database`.
    StartUp(HeroDatabase& database, Services services, StartUpObserver& observer);
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;
    ~StartUp();

    // RunStartUpChecks on a worker; a worker still running is joined first,
    // and the refresh's earlier outcome forgotten.
    void Start(const ProgramPlace& place);
    // Waits for the worker and gives its report (the default one when none
    // ran). Shutdown calls it after Stopping has become true: the worker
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
