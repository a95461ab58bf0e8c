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

void ShowStatisticsPage(const Text& makerHost) {
    mainWindow.SetText(WebViewName(), StatisticsPageAddress(makerHost));
}

bool ShowAdBlock(const AdBlock& block) {
    return mainWindow.Post([block] {
        for (std::size_t i = 0; i < block.slotTexts.size(); ++i) {
            mainWindow.SetText(AdSlotName(static_cast<int>(i + 1)), block.slotTexts[i]);
            adSlotUrl[i].Set(block.slotAddresses[i]);
        }
        for (std::size_t i = 0; i < block.bannerAddresses.size(); ++i) pictureAdUrl[i].Set(block.bannerAddresses[i]);
    });
}

bool ShowAdPicture(int banner, const Bytes& picture) {
    if (!IsBanner(banner)) return false;
    return mainWindow.Post([banner, picture] { mainWindow.SetPicture(AdBannerName(banner), picture); });
}

}  // namespace ui

// ---- Handlers (window thread) ----

void OnTextAdEnter(int slot) {
    if (ui::IsSlot(slot)) mainWindow.SetTextColour(ui::AdSlotName(slot), ui::kAdHoverColour);
}

void OnTextAdLeave(int slot) {
    if (ui::IsSlot(slot)) mainWindow.SetTextColour(ui::AdSlotName(slot), ui::kAdRestColour);
}

// A link opens as soon as the button goes down on it.
void OnTextAdPressed(int slot) {
    if (!ui::IsSlot(slot)) return;
    mainWindow.SetTextColour(ui::AdSlotName(slot), ui::kAdRestColour);
    ui::OpenAddress(adSlotUrl[static_cast<std::size_t>(slot - 1)].Get());
}

void OnPictureAdReleased(int banner) {
    if (ui::IsBanner(banner)) ui::OpenAddress(pictureAdUrl[static_cast<std::size_t>(banner - 1)].Get());
}

void OnLogoReleased() {
    const Text page = ui::ProductPageAddress(ui::LinkedMakerHost());
    if (!page.empty()) ui::OpenAddress(page);
}
