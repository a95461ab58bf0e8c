/*
 * Keeps the window's shared state behind two mutexes, one for the links and one for the badge
 * picture. A link is copied under its lock and run after the lock is gone, so a link that itself
 * calls Link does not deadlock. An empty link yields a default value or does nothing. The
 * destructor runs Release too, so after an explicit shutdown it runs a second time.
 */
#include "ui/WindowState.h"

namespace ui {

Window::Window(HeroDatabase& database) : heroes(database) {}

Window::~Window() {
    Release();
}

pack::PictureRef Window::BadgeImage() const {
    std::lock_guard<std::mutex> lock(badgeMutex_);
    return badge_;
}

void Window::SetBadgeImage(pack::PictureRef picture) {
    std::lock_guard<std::mutex> lock(badgeMutex_);
    badge_ = std::move(picture);
}

void Window::Link(ProcessLinks links) {
    std::lock_guard<std::mutex> lock(linksMutex_);
    links_ = std::move(links);
}

Text Window::Ask(std::function<Text()> ProcessLinks::*link) const {
    const std::function<Text()> ask = Linked(link);
    return ask ? ask() : Text();
}

Settings Window::LinkedSettings() const {
    const std::function<Settings()> ask = Linked(&ProcessLinks::settings);
    return ask ? ask() : Settings();
}

Text Window::LinkedGameDirectory() const {
    return Ask(&ProcessLinks::gameDirectory);
}
Text Window::LinkedOfficialSite() const {
    return Ask(&ProcessLinks::officialSite);
}
Text Window::LinkedMakerHost() const {
    return Ask(&ProcessLinks::makerHost);
}

void Window::OpenAddress(const Text& address) const {
    if (const auto open = Linked(&ProcessLinks::openAddress)) open(address);
}

void Window::RunLinked(std::function<void()> ProcessLinks::*link) const {
    if (const auto handler = Linked(link)) handler();
}

void Window::Release() {
    diagnosticsChecks.Join();
    pack.Attach(nullptr);
    for (pack::ImageGroup* group : {&heroIconImages, &badgeImages, &skinImages}) group->Clear();
    menu.Clear();
    // Goes through the setter, so a concurrent BadgeImage gets either the old picture or null.
    SetBadgeImage(nullptr);
    for (auto& text : adSlotUrl) text.Set(Text());
    for (auto& text : pictureAdUrl) text.Set(Text());
}

}  // namespace ui
