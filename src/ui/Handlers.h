// Every handler the main window's layout wires to a component, and the steps
// of other subsystems that the window calls. All run on the window thread.
#pragma once

#include "base/Text.h"

// Main window and navigation.
void OnWindowCreated();
void SetUpMainMenu();
void OnMainMenuItem(int number);
void OnPageChanged();
void OnMenuButtonClick();
void OnMinimiseButtonClick();
void OnExitButtonClick();
void OnBackgroundLeftDown();
// Menu item 2: the diagnostics window (ui/DiagnosticsWindow.h).
void ShowDiagnostics();
// Waits for the diagnostics' archive checks still running (the shutdown).
void JoinDiagnosticsWorkers();

// Hero list, filters and search.
void BuildFullHeroList();
void OnCategoryButtonClick(int flagField);
void SearchHeroes();
void OnSearchBoxKey(int code);
void OnSearchBoxFocus(int state);

// Skin panel.
void ShowHeroSkins(int item);
void PreviewSkin(int item);
void SlideInTick();
void SlideOutTick();
void OnSkinPanelTabClick();

// Advertisements.
void OnTextAdEnter(int slot);
void OnTextAdLeave(int slot);
void OnTextAdPressed(int slot);
void OnPictureAdReleased(int banner);
void OnLogoReleased();
