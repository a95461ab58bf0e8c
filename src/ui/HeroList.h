// The hero grid of the hero page: the full list, the ten category lists and
// the name search, all filled from the hero catalogue with the game's icons.
#pragma once

#include "base/Text.h"
#include "pack/Component.h"
#include "ui/ControlNames.h"

namespace ui {

class Window;

// What the search box holds until the user clicks into it.
Text SearchBoxHint();

// The text the grid shows while no catalogue is open.
Text NoCatalogueText();

// The bytes of a picture of the game: `gameDirectory` followed by `relative`
// (backslash-led). Empty when the file cannot be read, for a relative path
// that would climb out of the game folder (it comes from the catalogue), and
// for anything but a regular file of at most kMaxPictureBytes (the window
// thread reads it: a device or an archive of gigabytes must not stall it).
Bytes ReadGamePicture(const Text& gameDirectory, const Text& relative);

// The square icon of a hero, relative to the game folder.
Text HeroIconPath(const Text& iconKey);

// A picture element of an icon list; drawMode 1 stretches the picture to it.
pack::ListElement PictureElement(int left, int top, int width, int height, int drawMode = 1);

// The applied badge on item `item` of the hero grid, or (not `shown`) none.
void ShowHeroBadge(Window& w, int item, bool shown);

}  // namespace ui

// The catalogue has just opened (any thread): a grid that says that no
// catalogue is open shows the full list instead, on the window thread.
void OnHeroCatalogueOpened(ui::Window& w);

// The heroes whose flag field `flagField` (25 to 34) is set.
void BuildCategoryList(ui::Window& w, int flagField);
