// The game directory: read from the registry when the window is created, or
// picked by hand and accepted only when the game's launcher lies under it.
#pragma once

#include "base/Text.h"

// The registry key and value that the game's installer writes.
Text GameRegistryKey();
Text GameRegistryValue();

// Sets GameDirectory from the registry and shows it in the directory box.
void DiscoverGameDirectory();
// The folder browser; a folder holding "TCLS\Client.exe" becomes GameDirectory.
void ChooseGameDirectory();
