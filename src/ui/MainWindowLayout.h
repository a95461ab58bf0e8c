// The main window's components: places, sizes, stacking, texts, fonts, skin
// pictures, and the handlers wired to their events.
#pragma once

#include "ui/WindowState.h"

// Into `w.pack`; the handlers are wired to `w`.
void BuildMainWindowLayout(ui::Window& w);

namespace layout {
// The tab's page headers form a column along its left edge.
constexpr int kHeaderTop = 115;
constexpr int kHeaderHeight = 45;
constexpr int kHeaderWidth = 168;
}  // namespace layout
