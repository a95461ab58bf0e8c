#include "ui/AdSlots.h"

#include <string>
#include <vector>

#include "app/Globals.h"
#include "catalog/HeroDatabase.h"
#include "net/Http.h"
#include "platform/CodePage.h"
#include "platform/FailPoint.h"
#include "platform/IniFile.h"
#include "ui/Handlers.h"
#include "ui/MainWindow.h"

namespace ui {

namespace {

SharedText& MakerHost() {
    static auto* host = new SharedText;
    return *host;
}

bool IsSlot(int n) {
    return n >= 1 && n <= 8;
}
bool IsBanner(int n) {
    return n >= 1 && n <= 4;
}

}  // namespace

Text AdSlotName(int n) {
    return Gbk("广告位") + std::to_string(n);
}
Text AdBannerName(int n) {
    return Gbk("图片广告") + std::to_string(n);
}
Text LogoName() {
    return Gbk("顶部logo");
}
Text WebViewName() {
    return Gbk("超文本浏览框1");
}

Text ProductPageAddress(const Text& makerHost) {
    return makerHost.empty() ? Text() : makerHost + "/lol";
}

Text StatisticsPageAddress(const Text& makerHost) {
    return makerHost.empty() ? Text() : "http://" + makerHost + "/tongji/";
}

void SetMakerHost(const Text& makerHost) {
    MakerHost().Set(makerHost);
}

}  // namespace ui

bool LoadAdBlock(const Text& folder, bool recordVersion) {
    // Record 1, read in one unit: the hero page may move the cursor meanwhile.
    const std::vector<Text> block = TheHeroDatabase().LoadAdBlock();
    if (block.size() != static_cast<std::size_t>(HeroRecord::lastAdField - HeroRecord::firstAdField + 1)) return false;
    const auto field = [&block](int number) {
        return block[static_cast<std::size_t>(number - HeroRecord::firstAdField)];
    };

    for (int n = 1; n <= 8; ++n) {
        mainWindow.SetText(ui::AdSlotName(n), field(HeroRecord::AdText(n)));
        adSlotUrl[static_cast<std::size_t>(n - 1)].Set(field(HeroRecord::AdTextAddress(n)));
    }
    for (int n = 1; n <= 4; ++n)
        pictureAdUrl[static_cast<std::size_t>(n - 1)].Set(field(HeroRecord::AdBannerAddress(n)));
    // An unreachable picture leaves its banner empty; the others still follow.
    for (int n = 1; n <= 4; ++n) {
        if (ShuttingDown()) return false;  // no new request once shutdown has begun
        mainWindow.SetPicture(ui::AdBannerName(n), HttpGetBytes(field(HeroRecord::AdBannerPicture(n))));
    }

    if (recordVersion) {
        platform::FailPoint();
        platform::WriteIniText(folder + "\\x.ini", "gg", "g", std::to_string(adDataVersion.load()));
    }
    return true;
}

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
    const Text page = ui::ProductPageAddress(ui::MakerHost().Get());
    if (!page.empty()) ui::OpenAddress(page);
}
