/*
 * Moves the advertisement block from the hero catalogue into an AdBlock and then fills in its
 * pictures over HTTP. ReadAdBlock has to succeed first, because FetchAdPictures takes its
 * addresses from the same block. The catalogue's version is written separately and touches no
 * AdBlock.
 */
#include "remote/AdBlock.h"

#include <string>
#include <vector>

#include "catalog/HeroDatabase.h"
#include "net/Http.h"
#include "platform/FailPoint.h"
#include "platform/IniFile.h"

bool ReadAdBlock(HeroDatabase& database, AdBlock& block) {
    // One unit: the hero page may move the catalogue's cursor meanwhile.
    const std::vector<Text> fields = database.LoadAdBlock();
    // The lambda below indexes without a bounds check, so a short result must stop here; `block`
    // is then left untouched.
    if (fields.size() != static_cast<std::size_t>(HeroRecord::lastAdField - HeroRecord::firstAdField + 1)) return false;
    const auto field = [&fields](int number) {
        return fields[static_cast<std::size_t>(number - HeroRecord::firstAdField)];
    };
    // Links count from 1 and the arrays from 0: link 8 lands in slot 7.
    for (int n = 1; n <= 8; ++n) {
        block.slotTexts[static_cast<std::size_t>(n - 1)] = field(HeroRecord::AdText(n));
        block.slotAddresses[static_cast<std::size_t>(n - 1)] = field(HeroRecord::AdTextAddress(n));
    }
    for (int n = 1; n <= 4; ++n) {
        block.bannerAddresses[static_cast<std::size_t>(n - 1)] = field(HeroRecord::AdBannerAddress(n));
        block.pictureAddresses[static_cast<std::size_t>(n - 1)] = field(HeroRecord::AdBannerPicture(n));
    }
    return true;
}

bool FetchAdPictures(AdBlock& block, const HttpTimeouts& timeouts, const std::function<bool()>& stopping,
                     const std::function<void(int banner, const Bytes& picture)>& arrived) {
    for (std::size_t i = 0; i < block.pictures.size(); ++i) {
        // Pictures fetched before a stop stay in the block.
        if (stopping && stopping()) return false;
        block.pictures[i] = HttpGetBytes(block.pictureAddresses[i], timeouts);
        // Called for an empty picture too, so the receiver must cope with no bytes.
        if (arrived) arrived(static_cast<int>(i + 1), block.pictures[i]);
    }
    return true;
}

void RecordHeroDataVersion(const Text& folder, std::int32_t version) {
    platform::FailPoint();
    platform::WriteIniText(folder + "\\x.ini", "gg", "g", std::to_string(version));
}
