// The main window's navigation: start-up order, the menu, the title-bar
// buttons, dragging, and the page switch with its guard.
#pragma once

#include "base/Text.h"
#include "ui/ControlNames.h"

namespace ui {

class Window;

// Marker tops of the two page headers.
constexpr int kMarkerTopHome = 115;
constexpr int kMarkerTopHeroes = 160;

// The update notice: the box "发现更新" with `notice`, posted to the window
// thread, where it is task-modal and holds the window until answered. Yes
// opens the official site; either answer ends the program through the
// window's normal close. False when no window takes it.
bool ShowUpdateNotice(Window& w, const Text& notice);

}  // namespace ui
