/*
 * Builds a repeatable list of demo heroes by combining two word tables and deriving every other
 * attribute from the hero's position. MakeDemoHeroes picks a title and a role by index arithmetic,
 * joins their display names and their keys in parallel, then fills the skin count, category flags
 * and tint from the one-based position. No random source or outside state is involved, so a given
 * count gives the same list each time. A table of archive names is defined beside it and is not
 * used by the generator.
 */
#include "DemoHeroes.h"

#include <iterator>

namespace demo {

namespace {

struct Part {
    const char* name;
    const char* key;
};

const Part kTitles[] = {{"赤焰", "Chiyan"},  {"寒冰", "Hanbing"},  {"疾风", "Jifeng"},     {"暗影", "Anying"},
                        {"雷霆", "Leiting"}, {"星辰", "Xingchen"}, {"圣光", "Shengguang"}, {"深渊", "Shenyuan"},
                        {"翡翠", "Feicui"},  {"钢铁", "Gangtie"},  {"月影", "Yueying"},    {"烈日", "Lieri"},
                        {"幽魂", "Youhun"}};
const Part kRoles[] = {{"剑客", "Jianke"}, {"法师", "Fashi"}, {"射手", "Sheshou"}, {"守卫", "Shouwei"},
                       {"刺客", "Cike"},   {"骑士", "Qishi"}, {"先知", "Xianzhi"}, {"猎手", "Lieshou"},
                       {"巨人", "Juren"},  {"舞者", "Wuzhe"}};

}  // namespace

// The extern declaration in the header gives this const array external linkage; without it the
// array would be private to this source file.
const char* const kDefaultArchives[34] = {
    "Aatrox.zip",
    "Azir.zip",
    "CharacterAnimations.zip",
    "CharacterAnimations1.zip",
    "CharacterAnimations2.zip",
    "CharacterAnimations3.zip",
    "CharacterAnimations4.zip",
    "Characters.zip",
    "CharacterSkins.zip",
    "CharacterSkins1.zip",
    "CharacterTextures.zip",
    "CharacterTextures1.zip",
    "CharacterTextures2.zip",
    "CharacterTextures3.zip",
    "CharacterTextures4.zip",
    "CharacterTextures5.zip",
    "CharacterTextures6.zip",
    "CharacterTextures7.zip",
    "CharacterTextures8.zip",
    "CharacterTextures9.zip",
    "Datas.zip",
    "Datas1.zip",
    "Datas2.zip",
    "Datas3.zip",
    "Jinx.zip",
    "Loading.zip",
    "Lucian.zip",
    "Particles.zip",
    "ParticleTextrues.zip",
    "ParticleTextrues1.zip",
    "ParticleTextrues2.zip",
    "ParticleTextrues3.zip",
    "ParticleTextrues4.zip",
    "Yasuo.zip",
};

// A count of zero or less gives an empty list.
std::vector<DemoHero> MakeDemoHeroes(int count) {
    const int titles = static_cast<int>(std::size(kTitles));
    const int roles = static_cast<int>(std::size(kRoles));
    std::vector<DemoHero> heroes;
    for (int i = 0; i < count; ++i) {
        const int combination = i % (titles * roles);
        const Part& title = kTitles[combination % titles];
        // Shifting the role by one on each pass over the titles makes all 130 pairs distinct.
        // Index 14 takes title 1 and role (1 + 1) % 10 = 2, giving "HanbingSheshou".
        const Part& role = kRoles[(combination / titles + combination % titles) % roles];
        DemoHero h;
        h.name = std::string(title.name) + role.name;
        h.iconKey = std::string(title.key) + role.key;
        // Index 130 starts over at the first pair with suffix 130 / 130 + 1 = 2, giving
        // "ChiyanJianke2".
        if (i >= titles * roles) {  // past every combination: numbered
            h.name += std::to_string(i / (titles * roles) + 1);
            h.iconKey += std::to_string(i / (titles * roles) + 1);
        }
        const int r = i + 1;
        // r % 5 runs from 0 to 4, so r = 4 gets five skins and r = 5 gets one.
        h.skinCount = 1 + r % 5;
        const bool melee = r % 2 == 0;
        const bool female = r % 3 == 1;
        h.categories[0] = melee;       // 近战
        h.categories[1] = !melee;      // 远程
        h.categories[2] = r % 3 != 0;  // 物理
        h.categories[3] = r % 3 == 0;  // 法术
        h.categories[4] = r % 5 == 0;  // 坦克
        h.categories[5] = r % 7 == 3;  // 辅助
        h.categories[6] = r % 4 == 1;  // 打野
        h.categories[7] = r % 6 == 2;  // 突进
        h.categories[8] = !female;     // 男性
        h.categories[9] = female;      // 女性
        // Each channel stays within 0x40 to 0xDF. For r = 1 the offsets 53, 97 and 29 give
        // 0x75A15D.
        h.colour = (0x40 + (r * 53) % 0xA0) << 16 | (0x40 + (r * 97) % 0xA0) << 8 | (0x40 + (r * 29) % 0xA0);
        heroes.push_back(h);
    }
    return heroes;
}

}  // namespace demo
