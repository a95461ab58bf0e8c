// Every handler the main window's layout wires to a component, and the steps
// of other subsystems that the window calls. All run on the window thread,
// on the window `w` they belong to.
#pragma once

#include "base/Text.h"

namespace ui {
class Window;
}
using ui::Window;

// Main window and navigation.
void OnWindowCreated(Window& w);
void SetUpMainMenu(Window& w);
void OnMainMenuItem(Window& w, int number);
void OnPageChanged(Window& w);
void OnMenuButtonClick(Window& w);
void OnMinimiseButtonClick(Window& w);
void OnExitButtonClick(Window& w);
void OnBackgroundLeftDown(Window& w);

// Hero list, filters and search.
void BuildFullHeroList(Window& w);
void OnCategoryButtonClick(Window& w, int flagField);
void SearchHeroes(Window& w);
void OnSearchBoxKey(Window& w, int code);
void OnSearchBoxFocus(Window& w, int state);

// Skin panel.
void ShowHeroSkins(Window& w, int item);
void PreviewSkin(Window& w, int item);
void SlideInTick(Window& w);
void SlideOutTick(Window& w);
void OnSkinPanelTabClick(Window& w);

// Advertisements.
void OnTextAdEnter(Window& w, int slot);
void OnTextAdLeave(Window& w, int slot);
void OnTextAdPressed(Window& w, int slot);
void OnPictureAdReleased(Window& w, int banner);
void OnLogoReleased(Window& w);
