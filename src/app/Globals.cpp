#include "app/Globals.h"

#include <mutex>
#include <utility>

#include "app/Apply.h"
#include "app/Downloads.h"
#include "app/StartUp.h"

// Each global is a reference to an object that is never destroyed (see the
// header): static destructors would otherwise run while a worker still reads.
SharedText& GameDirectory = *new SharedText;
SharedText& officialSite = *new SharedText;
SharedText& adDataLink = *new SharedText;
std::atomic<std::int32_t> localVersion{0};
std::atomic<std::int32_t> adDataVersion{0};
RegistryReader* registryReader = nullptr;
SharedText& currentArchiveName = *new SharedText;
SharedText& downloadUrl = *new SharedText;

namespace {

std::atomic<bool> shuttingDown{false};

std::mutex startUpMutex;
std::shared_ptr<StartUp>& StartUpHolder() {
    static auto* holder = new std::shared_ptr<StartUp>;
    return *holder;
}

}  // namespace

std::shared_ptr<StartUp> ProcessStartUp() {
    std::lock_guard<std::mutex> lock(startUpMutex);
    if (!StartUpHolder()) StartUpHolder() = std::make_shared<StartUp>(ProgramServices());
    return StartUpHolder();
}

void ReplaceStartUp(Services services) {
    auto fresh = std::make_shared<StartUp>(std::move(services));
    std::shared_ptr<StartUp> old;
    {
        std::lock_guard<std::mutex> lock(startUpMutex);
        old = std::exchange(StartUpHolder(), std::move(fresh));
    }
    if (old) old->Join();
}

void CreateGlobals() {
    ui::CreateWindowState();
    ui::ProcessLinks links;
    links.gameDirectory = [] { return GameDirectory.Get(); };
    links.officialSite = [] { return officialSite.Get(); };
    links.makerHost = [] { return ProcessStartUp()->services().settings.makerHost; };
    links.openAddress = [](const Text& address) {
        const std::shared_ptr<StartUp> startUp = ProcessStartUp();
        if (startUp->services().openAddress) startUp->services().openAddress(address);
    };
    links.startRemoteSteps = &CheckRemoteConfig;
    LinkApplyHandlers(links);
    ui::LinkProcess(std::move(links));
    if (!registryReader) registryReader = new RegistryReader;
    ProcessStartUp();
    shuttingDown = false;
    CreateDownloads();
    CreateProcessApplierOnce();
}

bool ShuttingDown() {
    return shuttingDown;
}

void ReleaseGlobals() {
    if (shuttingDown.exchange(true)) return;
    // Seeing the shutdown, the start-up worker starts no new step.
    JoinStartUpWorker();
    // No worker may outlive the shutdown: exit's clean-up would race it.
    // First, so that the end of a download stopped below registers nothing.
    StopApplies();
    StopDownloads();
    ui::ReleaseWindowState();
    for (SharedText* text : {&GameDirectory, &officialSite, &adDataLink, &currentArchiveName, &downloadUrl})
        text->Set(Text());
}
