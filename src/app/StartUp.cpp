#include "app/StartUp.h"

#include "app/Program.h"
#include "base/Log.h"
#include "catalog/HeroDatabase.h"
#include "platform/Browser.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "skins/AppliedSkins.h"
#include "ui/AdSlots.h"
#include "ui/HeroList.h"
#include "ui/MainWindow.h"

// ---- WindowStartUpObserver ----

bool WindowStartUpObserver::Stopping() {
    return program_.ShuttingDown();
}

void WindowStartUpObserver::ConfigFetched(const RemoteConfig& config) {
    program_.officialSite.Set(config.officialSite);
}

void WindowStartUpObserver::UpdateAnnounced(const RemoteConfig& config) {
    ui::ShowUpdateNotice(program_.window(), config.notice);
}

// A catalogue fresh from the server carries the marks of whoever made it:
// they are set from the game's list before any list of heroes is built.
void WindowStartUpObserver::CatalogueOpened() {
    const Text gameDirectory = program_.gameDirectory.Get();
    if (!gameDirectory.empty()) SyncAppliedMarks(program_.heroes(), gameDirectory);
    OnHeroCatalogueOpened(program_.window());
}

void WindowStartUpObserver::AdBlockLoaded(const AdBlock& block) {
    ui::ShowAdBlock(program_.window(), block);
}

void WindowStartUpObserver::AdPictureArrived(int banner, const Bytes& picture) {
    ui::ShowAdPicture(program_.window(), banner, picture);
}

// The box goes to the window thread, so that a box waiting for its answer
// never holds the worker that shutdown joins. Without a window (the CLI) it
// is shown here; once shutdown has begun, not at all.
void WindowStartUpObserver::CatalogueHeld() {
    if (program_.ShuttingDown()) return;
    const Services services = services_;
    const auto show = [services] {
        if (services.messageBox) services.messageBox(CatalogueHeldText(), Gbk("提示"), platform::kMbIconInformation);
    };
    if (!program_.window().pack.Post(show)) show();
}

// ---- StartUp ----

StartUp::StartUp(Program& program, Services services)
    : ownObserver_(std::make_unique<WindowStartUpObserver>(program, services)),
      observer_(*ownObserver_),
      refresh_(program.heroes(), std::move(services), observer_) {}

StartUp::StartUp(HeroDatabase& database, Services services, StartUpObserver& observer)
    : observer_(observer), refresh_(database, std::move(services), observer) {}

StartUp::~StartUp() {
    Join();
}

void StartUp::Start(const ProgramPlace& place) {
    Join();
    refresh_.Reset();
    std::lock_guard<std::mutex> lock(mutex_);
    report_ = StartUpReport();
    thread_ = std::thread([this, place] {
        SetLogThreadName("start-up");
        StartUpReport report = RunStartUpChecks(place, refresh_, observer_);
        std::lock_guard<std::mutex> done(mutex_);
        report_ = std::move(report);
    });
}

StartUpReport StartUp::Join() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        thread = std::move(thread_);
    }
    // Outside the lock: the worker takes it to leave its report.
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return report_;
}
