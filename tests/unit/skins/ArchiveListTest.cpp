// The game's archive list: its two forms, the atomic rewrite, the backup of
// a list the tool did not write, and the lists that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CodePage.h"
#include "skins/ArchiveList.h"
#include "support/TempFolder.h"

namespace {

int Lines(const Text& text) {
    int lines = 1;
    for (std::size_t at = text.find("\r\n"); at != Text::npos; at = text.find("\r\n", at + 2)) ++lines;
    return lines;
}

struct ArchiveListTest : ::testing::Test {
    TempFolder game;
    void SetUp() override { std::filesystem::create_directories(platform::NativePath(game.File("Game"))); }
    std::string List() const { return game.Read("Game\\ClientZips.txt"); }
    bool Exists(const Text& relative) const {
        return std::filesystem::exists(platform::NativePath(game.File(relative)));
    }
    bool Write(const Text& name = Text()) const { return WriteArchiveListIn(game.Path(), name); }
};

TEST_F(ArchiveListTest, DefaultListIsThe34GameArchives) {
    const Text& list = DefaultArchiveList();
    EXPECT_EQ(list.size(), 667u);
    EXPECT_EQ(Lines(list), 34);
    EXPECT_EQ(list.substr(0, 12), "Aatrox.zip\r\n");
    EXPECT_EQ(list.substr(list.size() - 11), "\r\nYasuo.zip");
    EXPECT_NE(list.find("\r\nParticleTextrues4.zip\r\n"), Text::npos);
}

TEST_F(ArchiveListTest, WritesTheTwoFormsWhole) {
    game.Write("Game\\ClientZips.txt", ArchiveListContent(std::string(5000, 'x')));  // longer than either form
    ASSERT_TRUE(Write("Skin A.zip"));
    EXPECT_EQ(List(), DefaultArchiveList() + "\r\nSkin A.zip");
    EXPECT_EQ(Lines(List()), 35);
    ASSERT_TRUE(Write());
    EXPECT_EQ(List(), DefaultArchiveList());
    EXPECT_FALSE(Exists("Game\\ClientZips.txt.tmp"));
}

TEST_F(ArchiveListTest, TheNewListIsWrittenBesideTheOldOneFirst) {
    // A write that cannot finish leaves the old list whole: here the file
    // beside it cannot be made.
    game.Write("Game\\ClientZips.txt", ArchiveListContent("Old.zip"));
    std::filesystem::create_directories(platform::NativePath(game.File("Game\\ClientZips.txt.tmp")));
    EXPECT_FALSE(Write("New.zip"));
    EXPECT_EQ(List(), DefaultArchiveList() + "\r\nOld.zip");
}

TEST_F(ArchiveListTest, ToolFormsAreTold) {
    EXPECT_TRUE(IsToolArchiveList(DefaultArchiveList()));
    EXPECT_TRUE(IsToolArchiveList(ArchiveListContent("x.zip")));
    EXPECT_FALSE(IsToolArchiveList(DefaultArchiveList() + "\r\n"));
    EXPECT_FALSE(IsToolArchiveList(DefaultArchiveList() + "\r\na.zip\r\nb.zip"));
    EXPECT_FALSE(IsToolArchiveList(DefaultArchiveList().substr(1)));
    EXPECT_FALSE(IsToolArchiveList(""));
}

TEST_F(ArchiveListTest, TheGamesOwnListIsKeptAndRestoredByClearAll) {
    const std::string updated = DefaultArchiveList() + "\r\nNewHero.zip\r\nNewHero1.zip";
    game.Write("Game\\ClientZips.txt", updated);
    ASSERT_TRUE(Write("A.zip"));
    EXPECT_EQ(List(), DefaultArchiveList() + "\r\nA.zip");
    EXPECT_EQ(game.Read("Game\\ClientZips.txt.bak"), updated);
    ASSERT_TRUE(Write("B.zip"));  // our own form on disk: the backup stays as it is
    EXPECT_EQ(game.Read("Game\\ClientZips.txt.bak"), updated);
    ASSERT_TRUE(Write());
    EXPECT_EQ(List(), updated);

    // A later update of the game replaces the older backup.
    const std::string later = "Only.zip";
    game.Write("Game\\ClientZips.txt", later);
    ASSERT_TRUE(Write("C.zip"));
    EXPECT_EQ(game.Read("Game\\ClientZips.txt.bak"), later);
    ASSERT_TRUE(Write());
    EXPECT_EQ(List(), later);

    // The default list on disk again: the backup is stale, clear-all writes the default.
    game.Write("Game\\ClientZips.txt", DefaultArchiveList());
    ASSERT_TRUE(Write("D.zip"));
    EXPECT_FALSE(Exists("Game\\ClientZips.txt.bak"));
    ASSERT_TRUE(Write());
    EXPECT_EQ(List(), DefaultArchiveList());
}

TEST_F(ArchiveListTest, NoBackupOfTheToolsOwnLists) {
    ASSERT_TRUE(Write("A.zip"));
    ASSERT_TRUE(Write("B.zip"));
    ASSERT_TRUE(Write());
    EXPECT_FALSE(Exists("Game\\ClientZips.txt.bak"));
    EXPECT_EQ(List(), DefaultArchiveList());
}

TEST_F(ArchiveListTest, ListsThatCannotBeWritten) {
    TempFolder noGame;  // no Game folder
    EXPECT_FALSE(WriteArchiveListIn(noGame.Path(), "A.zip"));
    EXPECT_FALSE(WriteArchiveListIn(noGame.Path(), Text()));
    EXPECT_FALSE(std::filesystem::exists(platform::NativePath(noGame.File("Game"))));

    std::filesystem::create_directories(platform::NativePath(game.File("Game\\ClientZips.txt")));
    EXPECT_FALSE(Write("A.zip"));
    EXPECT_FALSE(Write());
    EXPECT_TRUE(std::filesystem::is_directory(platform::NativePath(game.File("Game\\ClientZips.txt"))));
    EXPECT_FALSE(Exists("Game\\ClientZips.txt.tmp"));
}

}  // namespace
