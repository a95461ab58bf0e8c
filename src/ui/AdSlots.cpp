/*
 * Fills the main window's advertisement controls and opens the target of the one pressed. A
 * block's texts go straight to the controls, while its targets are kept in adSlotUrl and
 * pictureAdUrl, where the press handlers read them back. Both happen on the window thread, so a
 * press meets either the old block or the whole new one.
 */
#include "ui/AdSlots.h"

#include <string>

#include "base/Url.h"
#include "platform/CodePage.h"
#include "ui/Handlers.h"
#include "ui/MainWindow.h"
#include "ui/WindowState.h"

namespace ui {

namespace {

bool IsSlot(int n) {
    return n >= 1 && n <= 8;
}
bool IsBanner(int n) {
    return n >= 1 && n <= 4;
}

}  // namespace

Text ProductPageAddress(const Text& makerHost) {
    return makerHost.empty() ? Text() : makerHost + "/lol";
}

Text StatisticsPageAddress(const Text& makerHost) {
    return makerHost.empty() ? Text() : ServiceAddress(makerHost, "/tongji/");
}

void ShowStatisticsPage(Window& w, const Text& makerHost) {
    w.pack.SetText(WebViewName(), StatisticsPageAddress(makerHost));
}

// The task holds its own copy of the block, since it may run after the caller's is gone. One index
// reads slotTexts and slotAddresses, so every text needs an address.
bool ShowAdBlock(Window& w, const AdBlock& block) {
    return w.pack.Post([&w, block] {
        for (std::size_t i = 0; i < block.slotTexts.size(); ++i) {
            w.pack.SetText(AdSlotName(static_cast<int>(i + 1)), block.slotTexts[i]);
            w.adSlotUrl[i].Set(block.slotAddresses[i]);
        }
        for (std::size_t i = 0; i < block.bannerAddresses.size(); ++i) w.pictureAdUrl[i].Set(block.bannerAddresses[i]);
    });
}

bool ShowAdPicture(Window& w, int banner, const Bytes& picture) {
    if (!IsBanner(banner)) return false;
    return w.pack.Post([&w, banner, picture] { w.pack.SetPicture(AdBannerName(banner), picture); });
}

}  // namespace ui

// ---- Handlers (window thread) ----

void OnTextAdEnter(Window& w, int slot) {
    if (ui::IsSlot(slot)) w.pack.SetTextColour(ui::AdSlotName(slot), ui::kAdHoverColour);
}

void OnTextAdLeave(Window& w, int slot) {
    if (ui::IsSlot(slot)) w.pack.SetTextColour(ui::AdSlotName(slot), ui::kAdRestColour);
}

// A link opens as soon as the button goes down on it.
void OnTextAdPressed(Window& w, int slot) {
    // Controls count from 1 and stored targets from 0: slot 8 reads index 7, and slot 0 would
    // become a huge index in the cast.
    if (!ui::IsSlot(slot)) return;
    w.pack.SetTextColour(ui::AdSlotName(slot), ui::kAdRestColour);
    w.OpenAddress(w.adSlotUrl[static_cast<std::size_t>(slot - 1)].Get());
}

void OnPictureAdReleased(Window& w, int banner) {
    if (ui::IsBanner(banner)) w.OpenAddress(w.pictureAdUrl[static_cast<std::size_t>(banner - 1)].Get());
}

void OnLogoReleased(Window& w) {
    const Text page = ui::ProductPageAddress(w.LinkedMakerHost());
    if (!page.empty()) w.OpenAddress(page);
}
