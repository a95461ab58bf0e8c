// After a game update, in the window: the notice of the skins the game's new
// list left out, and the one click that lists them again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Program.h"
#include "pack/HeadlessHost.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "skins/ArchiveList.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"
#include "ui/ControlNames.h"
#include "ui/LostSkins.h"
#include "ui/MainWindowLayout.h"

namespace {

struct LostSkinsTest : ::testing::Test {
    TempFolder game;
    std::vector<Text> boxes;
    platform::DialogStandIn dialogs;
    Program process{Settings()};
    std::unique_ptr<pack::HeadlessHost> host;
    const Text update = DefaultArchiveList() + "\r\nPatch.zip";

    ui::Window& window() { return process.window(); }
    void SetUp() override {
        BuildMainWindowLayout(window());
        host = std::make_unique<pack::HeadlessHost>(window().pack);
        dialogs.messageBox = [this](const Text& text, const Text&, unsigned) {
            boxes.push_back(text);
            return platform::kIdOk;
        };
        platform::SetDialogStandIn(&dialogs);
        std::filesystem::create_directories(platform::NativePath(game.File("Game")));
        process.gameDirectory.Set(game.Path());
    }
    void TearDown() override {
        host.reset();
        process.Shutdown();
        platform::SetDialogStandIn(nullptr);
    }
    // Heroes applied with whole archives named after them.
    void Applied(const std::vector<Text>& heroes) {
        const zipwriter::ZipBytes zip = zipwriter::MakeZip({{"DATA/a.dds", std::string(3000, 'a'), false}});
        for (const Text& hero : heroes) {
            game.Write("Game\\" + hero + ".zip", std::string(zip.begin(), zip.end()));
            ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange(hero, 1, hero + ".zip", "s-" + hero)).written);
        }
    }
    void AppliedThenUpdated(const std::vector<Text>& heroes) {
        Applied(heroes);
        // Only the list is replaced: the recorded choices and the archives stay, and that
        // difference is what the notice counts.
        game.Write("Game\\ClientZips.txt", update);
    }
    bool Shown(const Text& name) { return window().pack.Visible(name); }
    Text Notice(int page) {
        // A hidden label reads as empty text, so comparing with "" passes when the notice is gone,
        // whatever text the label still holds.
        return Shown(ui::LostSkinsLabelName(page)) ? window().pack.GetText(ui::LostSkinsLabelName(page)) : Text();
    }
};

TEST_F(LostSkinsTest, OneClickListsTheSkinsAGameUpdateLeftOutAgain) {
    AppliedThenUpdated({"A", "B"});
    ui::RefreshLostSkins(window());
    for (int page : {1, 2}) {
        EXPECT_EQ(Notice(page), Gbk("游戏更新后，2 个英雄的皮肤已失效"));
        EXPECT_TRUE(Shown(ui::ReapplyButtonName(page)));
    }
    host->Click(ui::ReapplyButtonName(1));
    // The click only starts the work. Wait for it first, then run the posted tasks, or the window
    // would still show the old notice.
    ASSERT_TRUE(process.WaitUntilReapplied(60000));
    host->RunPosted();
    // The archives are appended to the updated list, so Patch.zip survives; writing the earlier
    // list back would lose it.
    EXPECT_EQ(game.Read("Game\\ClientZips.txt"), update + "\r\nA.zip\r\nB.zip");
    // The backup holds the list as the update left it, without A.zip and B.zip.
    EXPECT_EQ(game.Read("Game\\ClientZips.txt.bak"), update);
    for (int page : {1, 2}) {
        EXPECT_EQ(Notice(page), "");
        EXPECT_FALSE(Shown(ui::ReapplyButtonName(page)));
    }
    EXPECT_TRUE(boxes.empty());
}

// A missing archive is not counted (nothing to list without a download) and
// is named after the click; the notice goes with nothing left to restore.
TEST_F(LostSkinsTest, AHeroWhoseArchiveIsGoneIsNamed) {
    AppliedThenUpdated({"A", "B"});
    std::filesystem::remove(platform::NativePath(game.File("Game\\A.zip")));
    ui::RefreshLostSkins(window());
    EXPECT_EQ(Notice(1), Gbk("游戏更新后，1 个英雄的皮肤已失效"));
    // The other page's button this time: both pages start the same restore.
    host->Click(ui::ReapplyButtonName(2));
    ASSERT_TRUE(process.WaitUntilReapplied(60000));
    host->RunPosted();
    EXPECT_EQ(game.Read("Game\\ClientZips.txt"), update + "\r\nB.zip");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(Gbk("A：皮肤文件不存在")), Text::npos) << boxes[0];
    // A is still unlisted, but without its archive it counts as 0, so the notice goes.
    EXPECT_EQ(Notice(1), "");
}

TEST_F(LostSkinsTest, NoNoticeWhileEveryChoiceIsListed) {
    // No update follows, so the list still names A.zip and nothing is lost.
    Applied({"A"});
    ui::RefreshLostSkins(window());
    EXPECT_EQ(Notice(1), "");
    EXPECT_FALSE(Shown(ui::ReapplyButtonName(1)));
}

}  // namespace
