// Writes the game's archive list from a process of its own, for the tests
// that need one: two writers at once, or a writer that a fail point ends.
//   skinhelper-listwriter GAME apply NAME [SHARE [ROUNDS]]
//   skinhelper-listwriter GAME clear [ROUNDS]
// The status is 0 when every write succeeded, 1 at the first that failed.
#include <cstdio>
#include <cstdlib>

#include "skins/ArchiveList.h"

int main(int argc, char** argv) {
    const bool apply = argc >= 4 && Text(argv[2]) == "apply" && argc <= 6;
    const bool clear = argc >= 3 && Text(argv[2]) == "clear" && argc <= 4;
    if (!apply && !clear) {
        std::fprintf(stderr, "usage: skinhelper-listwriter GAME apply NAME [SHARE [ROUNDS]] | GAME clear [ROUNDS]\n");
        return 2;
    }
    const Text game = argv[1];
    const Text name = apply ? argv[3] : "";
    const Text share = apply && argc >= 5 ? argv[4] : "";
    const char* rounds = apply ? (argc == 6 ? argv[5] : nullptr) : (argc == 4 ? argv[3] : nullptr);
    const long count = rounds ? std::strtol(rounds, nullptr, 10) : 1;
    for (long round = 1; round <= count; ++round) {
        if (!WriteArchiveListIn(game, name, share)) {
            std::fprintf(stderr, "%s: round %ld: the list could not be written\n", argv[2], round);
            return 1;
        }
    }
    return 0;
}
