// The main window's navigation: start-up order, the menu, the title-bar
// buttons, dragging, and the page switch with its guard.
#pragma once

#include <functional>

#include "base/Text.h"

namespace ui {

// Names of the navigation's components.
Text TabName();
Text MarkerName();

// Marker tops of the two page headers.
constexpr int kMarkerTopHome = 115;
constexpr int kMarkerTopHeroes = 160;

// Opens addresses for the menu; OpenInBrowser unless a test replaces it.
void SetAddressOpener(std::function<void(const Text&)> opener);
// Opens an address for the menu and the advertisements, through that opener.
void OpenAddress(const Text& address);

}  // namespace ui
