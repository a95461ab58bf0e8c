// The advertisements of the main window: eight text links 广告位1…8, four
// banners 图片广告1…4, the top logo and the statistics view 超文本浏览框1.
// Their texts, targets and pictures come as one AdBlock (remote/AdBlock.h);
// the handlers are in ui/Handlers.h.
#pragma once

#include <cstdint>

#include "base/Text.h"
#include "remote/AdBlock.h"
#include "ui/Colours.h"
#include "ui/ControlNames.h"

namespace ui {

class Window;

// Text colours of a link: under the pointer, and after it left or pressed.
constexpr std::uint32_t kAdHoverColour = colours::kAdHover;
constexpr std::uint32_t kAdRestColour = colours::kAdRest;

// The maker's pages: the product page behind the logo (no scheme, as the
// maker writes it) and the statistics page of the web view. Empty for an
// empty host.
Text ProductPageAddress(const Text& makerHost);
Text StatisticsPageAddress(const Text& makerHost);

// The web view shows the statistics page of `makerHost` (window thread).
void ShowStatisticsPage(Window& w, const Text& makerHost);

// Shows `block` in the controls: the eight links' texts and targets and the
// banners' targets; the pictures follow one by one through ShowAdPicture.
// Any thread: the whole change is one task posted to the window thread;
// false, with nothing changed, when no window takes it.
bool ShowAdBlock(Window& w, const AdBlock& block);
// Shows banner `banner`'s picture (an empty one empties the banner); one
// posted task, as above.
bool ShowAdPicture(Window& w, int banner, const Bytes& picture);

}  // namespace ui
