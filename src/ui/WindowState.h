// The main window's own state: its components, the pictures it shows, its
// menu, what the user selected in it, and the addresses behind its
// advertisements. Changed on the window thread; the pictures and the numbers
// may be read from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "base/SharedText.h"
#include "pack/Pack.h"
#include "platform/Settings.h"

// The main window's components; the renderer shows them.
extern pack::Pack& mainWindow;

extern pack::ImageGroup* heroIconImages;
extern pack::ImageGroup* badgeImages;
extern pack::ImageGroup* skinImages;
extern pack::Menu* mainMenu;
extern std::atomic<std::int32_t> selectedHeroItem;
extern std::atomic<std::int32_t> selectedSkin;
extern std::array<SharedText, 8>& adSlotUrl;     // [0] is slot 1
extern std::array<SharedText, 4>& pictureAdUrl;  // [0] is banner 1

// The picture of the applied badge; replaced by every full hero list.
pack::PictureRef BadgeImage();
void SetBadgeImage(pack::PictureRef picture);

namespace ui {

// What the window reads of the process's state and asks of it. The program
// fills it before the window is built; a link left empty gives the empty text
// or does nothing.
struct ProcessLinks {
    std::function<Settings()> settings;            // the settings the program was started with
    std::function<Text()> gameDirectory;           // the game folder; empty while none is known
    std::function<Text()> officialSite;            // the maker's site (menu item 1)
    std::function<Text()> makerHost;               // host[:port] of the maker's pages (logo, web view)
    std::function<void(const Text&)> openAddress;  // the browser (menu, advertisements)
    std::function<void()> startRemoteSteps;        // the start-up's remote steps, once the window exists
    // The process's handlers of the window's events.
    std::function<void()> discoverGameDirectory;  // the window is created
    std::function<void()> chooseGameDirectory;    // 按钮EX2
    std::function<void()> applySkin;              // 按钮EX1
    std::function<void()> restoreHero;            // 还原按钮
    std::function<void()> clearAllSkins;          // 清除所有皮肤
    std::function<void()> progressTick;           // 时钟1
};
void LinkProcess(ProcessLinks links);
Settings LinkedSettings();
Text LinkedGameDirectory();
Text LinkedOfficialSite();
Text LinkedMakerHost();
void OpenAddress(const Text& address);
// Runs the handler `link` of the process; nothing when it is empty.
void RunLinked(std::function<void()> ProcessLinks::*link);

// Creates the window's objects; later calls keep them.
void CreateWindowState();
// Empties them at shutdown: the window is gone, its pictures and texts freed.
void ReleaseWindowState();

}  // namespace ui
