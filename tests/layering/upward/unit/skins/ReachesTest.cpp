// Fixture: a skins test reaching up into the window's test kit and the
// program, beside what it may use.
#include "Kit.h"
#include "app/Globals.h"
#include "skins/ShareLink.h"
#include "support/TempFolder.h"
#include "unit/catalog/CatalogueTestKit.h"
#include "unit/ui/HeroListTestKit.h"
