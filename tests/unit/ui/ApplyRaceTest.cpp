// Applies while the window thread keeps rebuilding the skin panel: every
// visible change of an apply is made on the window thread, so a rebuild
// never lands between the steps of a badge. Built on its own with
// ThreadSanitizer too (the tsan preset), where any data race fails it.
#include <gtest/gtest.h>

#include <atomic>

#include "skins/ArchiveList.h"
#include "skins/SkinApply.h"
#include "ui/ApplyView.h"
#include "ui/ControlNames.h"
#include "ui/MainWindow.h"
#include "unit/skins/ZipTestKit.h"
#include "unit/ui/HeroListTestKit.h"

namespace herotest {
namespace {

struct ApplyRaceTest : HeroBrowserTest {};

TEST_F(ApplyRaceTest, TheBadgeLandsOnTheAppliedSkinWhileThePanelIsRebuilt) {
    constexpr int kRecord = 3;
    std::vector<Hero> heroes = NumberedHeroes(6);
    for (Hero& hero : heroes) hero.skinCount = 5;
    Open(heroes);
    host->ChoosePage(ui::TabName(), 2);
    // A copy of the archive saved from the hero's share: each apply lists it
    // without a download.
    const Text share = "http://share/Hero" + std::to_string(kRecord);
    const Bytes archive = ziptest::SkinArchive("Race");
    PutGameFile("\\Game\\Skin.zip", std::string(archive.begin(), archive.end()));
    ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange("H", 1, "Skin.zip", share)).written);

    ui::ApplyView view(window());
    Services services;
    ApplyTools tools;
    tools.resolve = [](const Text&, const Text&, const HttpTimeouts&) { return ShareLinkResult{"http://files/Skin.zip", "Skin.zip", ""}; };
    SkinApplier applier(window().heroes, services, view, tools);
    const int item = [this] {
        for (int i = 1; i <= Items(); ++i)
            if (std::stoi(ItemText(i, 3)) == kRecord) return i;
        return 0;
    }();
    ASSERT_GT(item, 0);

    for (int round = 0; round < 40; ++round) {
        const int skin = 1 + round % 5;
        ASSERT_TRUE(applier.Start(SkinChoice{kRecord, skin, game.Path(), Text()}));
        // The window thread: the panel rebuilt again and again until the
        // mark shows, with nothing rebuilt after it; or until the apply has
        // ended and everything it posted has run.
        int rebuilds = 0;
        for (;;) {
            host->ClickItem(List(), item);
            ++rebuilds;
            host->RunPosted();
            if (window().pack.ListGetItemImage(ui::SkinListName(), skin, 2)) break;
            if (applier.WaitUntilIdle(0)) {
                host->RunPosted();
                break;
            }
        }
        ASSERT_TRUE(applier.WaitUntilIdle(60000));
        host->RunPosted();
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(rebuilds) + " rebuilds");

        const Text skins = ui::SkinListName();
        ASSERT_EQ(window().pack.ListItemCount(skins), 5);
        ASSERT_EQ(window().pack.ListElementCount(skins), 2);
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(window().pack.ListGetItemImage(skins, k, 2) != nullptr, k == skin) << k;
            EXPECT_NE(window().pack.ListGetItemImage(skins, k, 1), window().BadgeImage()) << k;
        }
        EXPECT_EQ(window().pack.ListSelectedItem(skins), skin);
        EXPECT_FALSE(ItemPicture(item, 4).empty());
        EXPECT_EQ(window().pack.GetText(ui::StatusLabelName()), AppliedText(Gbk("英雄3")));
    }
    applier.Stop();
}

}  // namespace
}  // namespace herotest
