// Handlers whose subsystems are not in the program yet: each does nothing
// until its subsystem replaces it here.
#include "ui/Handlers.h"

void CheckRemoteConfig() {}               // remote configuration and version check
void BuildFullHeroList() {}               // hero list
void OnCategoryButtonClick(int) {}        // hero list: category filter
void SearchHeroes() {}                    // hero list: name search
void OnSearchBoxKey(int) {}               // hero list: Enter starts the search
void OnSearchBoxFocus(int) {}             // hero list: the search box empties itself
void ShowHeroSkins(int) {}                // skin panel: hero click
void PreviewSkin(int) {}                  // skin panel: skin click
void SlideInTick() {}                     // skin panel: slide in
void SlideOutTick() {}                    // skin panel: slide out
void OnSkinPanelTabClick() {}             // skin panel: start the slide-out
void ApplySelectedSkin() {}               // apply the selected skin
void ClearAllSkins() {}                   // restore the default archive list
void OnDownloadProgressTick() {}          // download percentage and speed
void OnTextAdEnter(int) {}                // advertisements: text link hover
void OnTextAdLeave(int) {}                // advertisements: text link hover ends
void OnTextAdPressed(int) {}              // advertisements: open a text link
void OnPictureAdReleased(int) {}          // advertisements: open a banner
void OnLogoReleased() {}                  // advertisements: open the product page
