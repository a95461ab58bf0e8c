// Writes the game's archive list from a process of its own, for the tests
// that need one: two writers at once, or a writer that a fail point ends.
//   skinhelper-listwriter GAME apply NAME [SHARE [ROUNDS [HERO]]]
//   skinhelper-listwriter GAME restore HERO
//   skinhelper-listwriter GAME clear [ROUNDS]
//   skinhelper-listwriter GAME reapply HERO...
//   skinhelper-listwriter GAME state
// An apply lists NAME as the skin of HERO ("H" when not given). The status
// is 0 when every write succeeded, 1 at the first that failed. `state` prints
// what the list and its record say together, as every reader reconciles
// them: the base's size, then one line per skin (list line, hero, skin,
// archive); status 1 when the list cannot be read.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "skins/ArchiveList.h"

namespace {

int PrintState(const Text& game) {
    ArchiveListState state;
    if (!ReadArchiveListState(game, state)) return 1;
    std::printf("base: %zu bytes\n", state.base.size());
    for (std::size_t i = 0; i < state.skins.size(); ++i)
        std::printf("%d\t%s\t%d\t%s\n", state.lines[i], state.skins[i].hero.c_str(), state.skins[i].skin,
                    state.skins[i].archive.c_str());
    for (const ListedSkin& choice : state.choices)
        std::printf("choice\t%s\t%d\t%s\t%s\n", choice.hero.c_str(), choice.skin, choice.archive.c_str(),
                    ChoiceListed(state, choice) ? "listed" : "not listed");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Text command = argc >= 3 ? argv[2] : "";
    const bool apply = command == "apply" && argc >= 4 && argc <= 7;
    const bool restore = command == "restore" && argc == 4;
    const bool clear = command == "clear" && argc >= 3 && argc <= 4;
    const bool reapply = command == "reapply" && argc >= 4;
    if (command == "state" && argc == 3) return PrintState(argv[1]);
    if (!apply && !restore && !clear && !reapply) {
        std::fprintf(stderr,
                     "usage: skinhelper-listwriter GAME apply NAME [SHARE [ROUNDS [HERO]]] | GAME restore HERO | "
                     "GAME clear [ROUNDS] | GAME reapply HERO... | GAME state\n");
        return 2;
    }
    const Text game = argv[1];
    ListChange change = ClearListChange();
    if (apply) change = ApplyListChange(argc == 7 ? argv[6] : "H", 1, argv[3], argc >= 5 ? argv[4] : "");
    if (restore) change = RestoreListChange(argv[3]);
    if (reapply) change = ReapplyListChange(std::vector<Text>(argv + 3, argv + argc));
    const char* rounds = apply ? (argc >= 6 ? argv[5] : nullptr) : (clear && argc == 4 ? argv[3] : nullptr);
    const long count = rounds ? std::strtol(rounds, nullptr, 10) : 1;
    for (long round = 1; round <= count; ++round) {
        if (!WriteArchiveList(game, change).written) {
            std::fprintf(stderr, "%s: round %ld: the list could not be written\n", argv[2], round);
            return 1;
        }
    }
    return 0;
}
