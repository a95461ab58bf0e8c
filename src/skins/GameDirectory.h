// The game directory: read from the registry when the window is created, or
// picked by hand and accepted only when the game's launcher lies under it.
#pragma once

#include "base/Text.h"

class RegistryReader;

// The registry key and value that the game's installer writes.
Text GameRegistryKey();
Text GameRegistryValue();

// A game folder and where it came from.
struct GameFolder {
    enum class Source {
        None,      // the browser was cancelled or the folder lacks the launcher
        Registry,  // the installer's value, empty when there is none
        Chosen,    // picked in the folder browser
    };
    Text folder;
    Source source = Source::None;
};

// The folder the registry names, unchecked (an installation the registry
// names is trusted); its text may be empty.
GameFolder DiscoverGameFolder(const RegistryReader& registry);
// The folder browser, opened at `current` (the game folder in use, may be
// empty); a folder holding "TCLS\Client.exe" is Chosen. Any other choice
// tells the user so and gives Source::None.
GameFolder ChooseGameFolder(const Text& current);
