// The main window's state, one object: its components, the pictures it shows,
// its menu, what the user selected in it, the addresses behind its
// advertisements, what the panel shows of the latest apply, the diagnostics
// window with its checks, and the window's links to the process. The program
// makes one and hands it to every handler; tests make their own.
//
// Changed on the window thread; the pictures, the numbers, the badge and the
// links may be read from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/SharedText.h"
#include "catalog/HeroDatabase.h"
#include "pack/Pack.h"
#include "platform/Settings.h"
#include "ui/Diagnostics.h"
#include "ui/DiagnosticsWindow.h"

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
    std::function<void()> reapplyChoices;         // 一键恢复
    std::function<void()> progressTick;           // 时钟1
};

// What the panel shows of the latest apply or restore; the window thread's
// alone.
struct ApplyLine {
    int record = 0;  // its hero; 0 before any apply
    Text status;
    int position = 0;
    bool cancelOffered = false;  // its download runs: 按钮EX1 cancels it
    bool running = false;        // from the apply button's click to the apply's end
};

class Window {
public:
    // The lists are built from `heroes`, which outlives the window.
    explicit Window(HeroDatabase& heroes);
    ~Window();  // Release()
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HeroDatabase& heroes;
    pack::Pack pack;  // the components; the renderer shows them
    pack::ImageGroup heroIconImages;
    pack::ImageGroup badgeImages;
    pack::ImageGroup skinImages;
    pack::Menu menu;
    std::atomic<std::int32_t> selectedHeroItem{0};
    std::atomic<std::int32_t> selectedSkin{0};
    // The record of the hero the skin panel shows (see SelectedHeroRecord).
    std::atomic<int> shownHeroRecord{0};
    std::array<SharedText, 8> adSlotUrl;     // [0] is slot 1
    std::array<SharedText, 4> pictureAdUrl;  // [0] is banner 1
    ApplyLine applyLine;
    DiagnosticsChecks diagnosticsChecks;
    DiagnosticsWindow diagnosticsWindow{pack};

    // The picture of the applied badge; replaced by every full hero list.
    pack::PictureRef BadgeImage() const;
    void SetBadgeImage(pack::PictureRef picture);

    // The process's links; empty ones before Link and after Link({}).
    void Link(ProcessLinks links);
    Settings LinkedSettings() const;
    Text LinkedGameDirectory() const;
    Text LinkedOfficialSite() const;
    Text LinkedMakerHost() const;
    void OpenAddress(const Text& address) const;
    // Runs the handler `link` of the process; nothing when it is empty.
    void RunLinked(std::function<void()> ProcessLinks::*link) const;

    // The shutdown: the diagnostics' checks joined, the renderer detached
    // (later pack calls of workers change only the model), the pictures and
    // texts freed. Later calls do nothing more.
    void Release();

private:
    // A copy of one link: it is called outside the lock.
    template <typename Link>
    Link Linked(Link ProcessLinks::*link) const {
        std::lock_guard<std::mutex> lock(linksMutex_);
        return links_.*link;
    }
    Text Ask(std::function<Text()> ProcessLinks::*link) const;

    mutable std::mutex linksMutex_;
    ProcessLinks links_;
    mutable std::mutex badgeMutex_;
    pack::PictureRef badge_;
};

}  // namespace ui
