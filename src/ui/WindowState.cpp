#include "ui/WindowState.h"

#include <mutex>

#include "ui/Handlers.h"

// Never destroyed: a worker that still runs while the process exits may read
// them (ReleaseWindowState empties them instead).
pack::Pack& mainWindow = *new pack::Pack;
pack::ImageGroup* heroIconImages = nullptr;
pack::ImageGroup* badgeImages = nullptr;
pack::ImageGroup* skinImages = nullptr;
pack::Menu* mainMenu = nullptr;
std::atomic<std::int32_t> selectedHeroItem{0};
std::atomic<std::int32_t> selectedSkin{0};
std::array<SharedText, 8>& adSlotUrl = *new std::array<SharedText, 8>;
std::array<SharedText, 4>& pictureAdUrl = *new std::array<SharedText, 4>;

namespace {

std::mutex linksMutex;
ui::ProcessLinks& Links() {
    static auto* links = new ui::ProcessLinks;
    return *links;
}

// A copy of one link: it is called outside the lock.
template <typename Link>
Link Linked(Link ui::ProcessLinks::*link) {
    std::lock_guard<std::mutex> lock(linksMutex);
    return Links().*link;
}

Text Ask(std::function<Text()> ui::ProcessLinks::*link) {
    const std::function<Text()> ask = Linked(link);
    return ask ? ask() : Text();
}

std::mutex badgeMutex;
pack::PictureRef& Badge() {
    static auto* badge = new pack::PictureRef;
    return *badge;
}

}  // namespace

pack::PictureRef BadgeImage() {
    std::lock_guard<std::mutex> lock(badgeMutex);
    return Badge();
}

void SetBadgeImage(pack::PictureRef picture) {
    std::lock_guard<std::mutex> lock(badgeMutex);
    Badge() = std::move(picture);
}

namespace ui {

void LinkProcess(ProcessLinks links) {
    std::lock_guard<std::mutex> lock(linksMutex);
    Links() = std::move(links);
}

Settings LinkedSettings() {
    const std::function<Settings()> ask = Linked(&ProcessLinks::settings);
    return ask ? ask() : Settings();
}

Text LinkedGameDirectory() {
    return Ask(&ProcessLinks::gameDirectory);
}
Text LinkedOfficialSite() {
    return Ask(&ProcessLinks::officialSite);
}
Text LinkedMakerHost() {
    return Ask(&ProcessLinks::makerHost);
}

void OpenAddress(const Text& address) {
    if (const auto open = Linked(&ProcessLinks::openAddress)) open(address);
}

void RunLinked(std::function<void()> ProcessLinks::*link) {
    if (const auto handler = Linked(link)) handler();
}

void CreateWindowState() {
    if (!heroIconImages) heroIconImages = new pack::ImageGroup;
    if (!badgeImages) badgeImages = new pack::ImageGroup;
    if (!mainMenu) mainMenu = new pack::Menu;
    if (!skinImages) skinImages = new pack::ImageGroup;
}

void ReleaseWindowState() {
    JoinDiagnosticsWorkers();
    // The window is gone: later pack calls of workers change only the model.
    mainWindow.Attach(nullptr);
    for (pack::ImageGroup* group : {heroIconImages, badgeImages, skinImages})
        if (group) group->Clear();
    if (mainMenu) mainMenu->Clear();
    SetBadgeImage(nullptr);
    for (auto& text : adSlotUrl) text.Set(Text());
    for (auto& text : pictureAdUrl) text.Set(Text());
}

}  // namespace ui
