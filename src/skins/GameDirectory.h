// The game directory: read from the registry when the window is created, or
// picked by hand and accepted only when the game's launcher lies under it.
#pragma once

#include <functional>
#include <utility>

#include "base/Text.h"

class RegistryReader;

// The registry key and value that the game's installer writes.
Text GameRegistryKey();
Text GameRegistryValue();

// A game folder and where it came from.
struct GameFolder {
    enum class Source {
        None,        // the browser was cancelled or the folder lacks the launcher
        Registry,    // the installer's value, empty when there is none
        Chosen,      // picked in the folder browser
        Remembered,  // the one the player chose before, the registry naming none
    };
    GameFolder(Text path = Text(), Source from = Source::None, Text refused = Text())
        : folder(std::move(path)), source(from), unsupported(std::move(refused)) {}
    Text folder;
    Source source;
    // A folder turned away because its path holds a character that code page
    // 936 has no form for, as far as it converts ('?' in that place); empty
    // when nothing was. `folder` is then empty.
    Text unsupported;
};

// What the user is told of such a folder.
Text GameFolderUnsupportedText();

// The folder the registry names, unchecked (an installation the registry
// names is trusted); its text may be empty. A value with a character code
// page 936 lacks counts as no value: every path made from it would name
// another folder.
GameFolder DiscoverGameFolder(const RegistryReader& registry);
// The same; when the registry names no folder, `remembered` (the player's
// last choice), checked like a choice: it must hold the launcher and have a
// code-page-936 form.
GameFolder DiscoverGameFolder(const RegistryReader& registry, const Text& remembered);
// Whether `folder` holds the game's launcher, "TCLS\Client.exe".
bool HoldsGameLauncher(const Text& folder);
// How a choice of folder reaches the user, provided by whoever asks: the
// folder browser (its prompt, the folder it opens at; `exact` false when the
// path lost characters) and a box that tells why a choice was refused.
struct GameFolderDialogs {
    std::function<Text(const Text& prompt, const Text& current, bool* exact)> browse;
    std::function<void(const Text& text, const Text& title)> tell;
};

// The folder browser, opened at `current` (the game folder in use, may be
// empty); a folder holding "TCLS\Client.exe" is Chosen. Any other choice
// tells the user so and gives Source::None; so does a folder whose path has
// a character code page 936 lacks, before anything looks at it.
GameFolder ChooseGameFolder(const Text& current, const GameFolderDialogs& dialogs);
