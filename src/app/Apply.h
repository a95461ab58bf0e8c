// The process's applier and the window's handlers that need the process's
// state: the apply and restore buttons, clear-all, the game folder and the
// progress tick.
#pragma once

#include "net/Services.h"
#include "skins/SkinApply.h"
#include "ui/WindowState.h"

// Makes the process's applier over `services`, reporting to the window and
// to the process's state; one still in use is stopped first. Tests make
// their own with their settings.
void CreateProcessApplier(const Services& services);
// Makes one with the start-up's services unless one that takes applies exists.
void CreateProcessApplierOnce();

// Fills the window's links to the handlers below.
void LinkApplyHandlers(ui::ProcessLinks& links);

// The apply button: the hero shown and its highlighted skin, the game folder
// and the API host of the settings, fixed at the click; while the shown
// hero's download runs, its cancel.
void ApplySelectedSkin();
// The restore button: the shown hero's skin taken out of the list of
// GameDirectory; nothing while an apply runs.
void RestoreShownHero();
// The clear-all button, in GameDirectory.
void ClearAllSkins();
// GameDirectory from the registry, or from the folder browser, shown in the
// directory box.
void DiscoverGameDirectory();
void ChooseGameDirectory();

// Shutdown: stops the process's applier (see SkinApplier::Stop).
void StopApplies();
// Blocks until the process's applier runs no apply or `timeoutMs` passed.
bool WaitForAppliesToEnd(int timeoutMs);
