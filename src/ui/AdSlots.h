// The advertisements of the main window: eight text links 广告位1…8, four
// banners 图片广告1…4, the top logo and the statistics view 超文本浏览框1.
// Their texts, targets and picture addresses travel in record 1 of the hero
// catalogue (the advertisement block); the handlers are in ui/Handlers.h.
#pragma once

#include <cstdint>

#include "base/Text.h"

namespace ui {

Text AdSlotName(int n);    // 广告位n
Text AdBannerName(int n);  // 图片广告n
Text LogoName();           // 顶部logo
Text WebViewName();        // 超文本浏览框1

// Text colours of a link: under the pointer, and after it left or pressed.
constexpr std::uint32_t kAdHoverColour = 0xff0000;
constexpr std::uint32_t kAdRestColour = 255;

// The maker's pages: the product page behind the logo (no scheme, as the
// maker writes it) and the statistics page of the web view. Empty for an
// empty host.
Text ProductPageAddress(const Text& makerHost);
Text StatisticsPageAddress(const Text& makerHost);

// The maker's host for the logo's page (from the settings at start-up).
void SetMakerHost(const Text& makerHost);

}  // namespace ui

// Copies the advertisement block of the open catalogue into the controls, in
// order: the eight links' texts and targets, the banners' targets, then the
// four pictures fetched one after another, each shown as it arrives. Then,
// when `recordVersion`, x.ini in `folder` records the published catalogue
// version (section "gg", key "g"). Runs off the window thread. False, with
// nothing changed, when no catalogue is open; false too when shutdown began
// before the pictures were all fetched (x.ini is then left alone).
bool LoadAdBlock(const Text& folder, bool recordVersion);
