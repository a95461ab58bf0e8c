#include "app/Globals.h"

#include "app/Apply.h"
#include "app/Downloads.h"
#include "remote/RemoteConfig.h"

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

}  // namespace

void CreateGlobals() {
    ui::CreateWindowState();
    ui::ProcessLinks links;
    links.gameDirectory = [] { return GameDirectory.Get(); };
    links.officialSite = [] { return officialSite.Get(); };
    LinkApplyHandlers(links);
    ui::LinkProcess(std::move(links));
    if (!registryReader) registryReader = new RegistryReader;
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
