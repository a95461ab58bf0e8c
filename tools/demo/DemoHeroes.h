// The heroes of the demo game: names, icon keys, skins and categories.
#pragma once

#include <string>
#include <vector>

namespace demo {

struct DemoHero {
    std::string name;     // UTF-8
    std::string iconKey;  // ASCII
    int skinCount = 1;    // 1 to 5
    bool categories[10] = {};
    unsigned colour = 0;  // 0xRRGGBB, the hero's picture tint
};

// `count` heroes with distinct names and keys, the same for every run.
std::vector<DemoHero> MakeDemoHeroes(int count);

// The game's own archive list, 34 names.
extern const char* const kDefaultArchives[34];

}  // namespace demo
