// The advertisement block: record 1 of the hero catalogue carries the eight
// text links, the four banners' targets and their pictures' addresses. This
// reads it, fetches the pictures and records the catalogue's version in x.ini;
// what the window makes of it is the advertisement view's (ui/AdSlots.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "base/Text.h"
#include "net/Http.h"

class HeroDatabase;

struct AdBlock {
    std::array<Text, 8> slotTexts;  // [0] is link 1
    std::array<Text, 8> slotAddresses;
    std::array<Text, 4> bannerAddresses;  // [0] is banner 1
    std::array<Text, 4> pictureAddresses;
    std::array<Bytes, 4> pictures;  // empty: no picture arrived
};

// Record 1 of `database`, read in one unit; false when it is not open.
bool ReadAdBlock(HeroDatabase& database, AdBlock& block);

// Fetches the four pictures one after another, in banner order, handing each
// to `arrived` (banner 1 to 4) as it comes; an unreachable one stays empty
// and the others still follow. `stopping` is asked before each request:
// false, with the rest left empty, once it says so (no new request once
// shutdown has begun).
bool FetchAdPictures(AdBlock& block, const HttpTimeouts& timeouts, const std::function<bool()>& stopping,
                     const std::function<void(int banner, const Bytes& picture)>& arrived = nullptr);

// Records `version` as the local catalogue's: x.ini in `folder`, section
// "gg", key "g".
void RecordHeroDataVersion(const Text& folder, std::int32_t version);
