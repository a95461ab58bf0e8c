// Process-wide state: every global of the program, created before the main
// window and released at shutdown.
//
// Worker threads and download callbacks read and write these while the window
// thread does too, so texts are SharedText (a copy is read under a lock) and
// numbers are atomic. The objects are never deleted: a detached worker that is
// still running when the process ends must never touch freed memory, so
// ReleaseGlobals empties them and the system reclaims the memory at exit.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/Text.h"
#include "platform/Registry.h"
#include "ui/pack/Pack.h"

class SharedText {
public:
    Text Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void Set(const Text& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = value;
    }
    bool Empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_.empty();
    }

private:
    mutable std::mutex mutex_;
    Text value_;
};

// The main window's components; the renderer shows them.
extern pack::Pack& mainWindow;

extern SharedText& GameDirectory;
extern pack::ImageGroup* heroIconImages;
extern pack::ImageGroup* badgeImages;
extern pack::ImageGroup* skinImages;
extern SharedText& officialSite;  // address of the maker's site (remote configuration)
extern SharedText& adDataLink;
extern std::atomic<std::int32_t> localVersion;
extern std::atomic<std::int32_t> adDataVersion;
extern std::atomic<std::int32_t> selectedHeroItem;
extern std::atomic<std::int32_t> selectedSkin;
extern pack::Menu* mainMenu;
extern RegistryReader* registryReader;
extern std::atomic<double> downloadTotalSize;
extern SharedText& currentArchiveName;
extern SharedText& downloadUrl;
extern std::array<SharedText, 8>& adSlotUrl;     // [0] is slot 1
extern std::array<SharedText, 4>& pictureAdUrl;  // [0] is banner 1

// The picture of the applied badge; replaced by every full hero list.
pack::PictureRef BadgeImage();
void SetBadgeImage(pack::PictureRef picture);

// Creates the global objects in their order; all other globals start empty.
void CreateGlobals();
// The shutdown routine: empties everything, once; later calls do nothing.
void ReleaseGlobals();
// True once shutdown has begun; workers stop touching the window then.
bool ShuttingDown();
