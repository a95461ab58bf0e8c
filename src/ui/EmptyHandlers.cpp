// Handlers whose subsystems are not in the program yet: each does nothing
// until its subsystem replaces it here.
#include "app/Downloads.h"
#include "remote/HeroDataRefresh.h"
#include "ui/Handlers.h"

// Remote configuration and version check: until it exists, nothing newer is
// published and the local catalogue counts as current.
void CheckRemoteConfig() { RefreshHeroData(); }
void FinishHeroDataDownload(const Text&, bool) {}  // catalogue refresh: the downloaded catalogue
void OnTextAdEnter(int) {}                // advertisements: text link hover
void OnTextAdLeave(int) {}                // advertisements: text link hover ends
void OnTextAdPressed(int) {}              // advertisements: open a text link
void OnPictureAdReleased(int) {}          // advertisements: open a banner
void OnLogoReleased() {}                  // advertisements: open the product page
