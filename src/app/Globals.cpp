#include "app/Globals.h"

#include "app/Downloads.h"
#include "remote/RemoteConfig.h"
#include "skins/SkinApply.h"

// Each global is a reference to an object that is never destroyed (see the
// header): static destructors would otherwise run while a worker still reads.
pack::Pack& mainWindow = *new pack::Pack;
SharedText& GameDirectory = *new SharedText;
pack::ImageGroup* heroIconImages = nullptr;
pack::ImageGroup* badgeImages = nullptr;
pack::ImageGroup* skinImages = nullptr;
SharedText& officialSite = *new SharedText;
SharedText& adDataLink = *new SharedText;
std::atomic<std::int32_t> localVersion{0};
std::atomic<std::int32_t> adDataVersion{0};
std::atomic<std::int32_t> selectedHeroItem{0};
std::atomic<std::int32_t> selectedSkin{0};
pack::Menu* mainMenu = nullptr;
RegistryReader* registryReader = nullptr;
std::atomic<double> downloadTotalSize{0};
SharedText& currentArchiveName = *new SharedText;
SharedText& downloadUrl = *new SharedText;
std::array<SharedText, 8>& adSlotUrl = *new std::array<SharedText, 8>;
std::array<SharedText, 4>& pictureAdUrl = *new std::array<SharedText, 4>;

namespace {

std::mutex badgeMutex;
pack::PictureRef& Badge() {
    static auto* badge = new pack::PictureRef;
    return *badge;
}
std::atomic<bool> shuttingDown{false};

}  // namespace

pack::PictureRef BadgeImage() {
    std::lock_guard<std::mutex> lock(badgeMutex);
    return Badge();
}

void SetBadgeImage(pack::PictureRef picture) {
    std::lock_guard<std::mutex> lock(badgeMutex);
    Badge() = std::move(picture);
}

void CreateGlobals() {
    if (!heroIconImages) heroIconImages = new pack::ImageGroup;
    if (!badgeImages) badgeImages = new pack::ImageGroup;
    if (!registryReader) registryReader = new RegistryReader;
    if (!mainMenu) mainMenu = new pack::Menu;
    if (!skinImages) skinImages = new pack::ImageGroup;
    shuttingDown = false;
    CreateDownloads();
}

bool ShuttingDown() { return shuttingDown; }

void ReleaseGlobals() {
    if (shuttingDown.exchange(true)) return;
    // Seeing the shutdown, the start-up worker starts no new step.
    JoinStartUpWorker();
    // First, while the texts still hold their values: a stopped task's end
    // event sees ShuttingDown and registers nothing.
    StopDownloads();
    // No worker may outlive the shutdown: exit's clean-up would race it.
    StopApplies();
    // The window is gone: later pack calls of workers change only the model.
    mainWindow.Attach(nullptr);
    for (pack::ImageGroup* group : {heroIconImages, badgeImages, skinImages})
        if (group) group->Clear();
    if (mainMenu) mainMenu->Clear();
    SetBadgeImage(nullptr);
    for (SharedText* text : {&GameDirectory, &officialSite, &adDataLink, &currentArchiveName, &downloadUrl})
        text->Set(Text());
    for (auto& text : adSlotUrl) text.Set(Text());
    for (auto& text : pictureAdUrl) text.Set(Text());
}
