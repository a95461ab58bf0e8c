// The skin panel: slides in from the right over the hero grid when a hero is
// clicked, shows the hero's skins with one highlighted and its preview (on
// opening the hero's applied skin, else the first; then the skin last
// clicked) and the applied badge on the skin the game has, and slides out
// again from its tab.
#pragma once

#include "base/Text.h"
#include "ui/ControlNames.h"

namespace ui {

class Window;

// Lefts of the panel: at start (outside the window) and fully in.
constexpr int kPanelStart = 1100;
constexpr int kPanelIn = 172;
constexpr int kSlideStep = 16;
// The slides' timer period: long enough that the system timer's resolution
// (about 15.6 ms on Windows, 10 ms under Wine) does not decide the pace.
constexpr int kSlidePeriodMs = 15;

// The record of the hero shown in the panel, taken when the hero was clicked;
// 0 before any hero. The grid may be rebuilt under an open panel (a search,
// " 全部"), so the item number selectedHeroItem may by then name another hero.
int SelectedHeroRecord(const Window& w);

// The applied mark (field 24) of the hero `record`: the skin the list holds
// for it, 0 for none (and without a catalogue).
int AppliedSkinOf(Window& w, int record);

}  // namespace ui
