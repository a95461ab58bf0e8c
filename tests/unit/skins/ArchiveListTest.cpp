// The game's archive list: its two forms, the atomic rewrite, the backup of
// a list the tool did not write, and the lists that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "platform/SharedFile.h"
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
    // Longer than either form, and no list the game could have written: it is not kept.
    game.Write("Game\\ClientZips.txt", ArchiveListContent(std::string(70000, 'x')));
    ASSERT_TRUE(Write("Skin A.zip"));
    EXPECT_EQ(List(), DefaultArchiveList() + "\r\nSkin A.zip");
    EXPECT_EQ(Lines(List()), 35);
    ASSERT_TRUE(Write());
    EXPECT_EQ(List(), DefaultArchiveList());
    EXPECT_FALSE(Exists("Game\\ClientZips.txt.tmp"));
}

TEST_F(ArchiveListTest, AnotherWritersTemporaryFileIsNeverTouched) {
    // Fixed temporary names were shared by two processes: one moved the
    // other's half-written list into place. Each write makes its own.
    game.Write("Game\\ClientZips.txt.tmp", "another writer's");
    game.Write("Game\\ClientZips.txt.bak.tmp", "another writer's");
    game.Write("Game\\ClientZips.txt", DefaultArchiveList() + "\r\nNewHero.zip");
    ASSERT_TRUE(Write("New.zip"));
    ASSERT_TRUE(Write());
    EXPECT_EQ(game.Read("Game\\ClientZips.txt.tmp"), "another writer's");
    EXPECT_EQ(game.Read("Game\\ClientZips.txt.bak.tmp"), "another writer's");
    EXPECT_EQ(List(), DefaultArchiveList() + "\r\nNewHero.zip");
    // Nothing else is left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(platform::NativePath(game.File("Game"))))
        files += entry.path().extension() == ".tmp" ? 1 : 0;
    EXPECT_EQ(files, 2);
}

TEST_F(ArchiveListTest, ToolFormsAreTold) {
    const std::set<Text> listed{"x.zip"};
    EXPECT_TRUE(IsToolArchiveList(DefaultArchiveList(), {}));
    EXPECT_TRUE(IsToolArchiveList(ArchiveListContent("x.zip"), listed));
    // The same shape with a line the tool did not add is a game update.
    EXPECT_FALSE(IsToolArchiveList(ArchiveListContent("x.zip"), {}));
    EXPECT_FALSE(IsToolArchiveList(ArchiveListContent("y.zip"), listed));
    EXPECT_FALSE(IsToolArchiveList(DefaultArchiveList() + "\r\n", listed));
    EXPECT_FALSE(IsToolArchiveList(DefaultArchiveList() + "\r\nx.zip\r\n", listed));
    EXPECT_FALSE(IsToolArchiveList(DefaultArchiveList() + "\r\na.zip\r\nx.zip", listed));
    EXPECT_FALSE(IsToolArchiveList(DefaultArchiveList().substr(1), listed));
    EXPECT_FALSE(IsToolArchiveList("", listed));
}

TEST(ArchiveListText, WhatMayBeKeptAsTheBackup) {
    const std::string zip("PK\x03\x04\x14\0\0\0", 8);
    const struct {
        std::string content;
        bool list;
    } cases[] = {
        {DefaultArchiveList(), true},
        {"Only.zip", true},
        {"A.zip\r\nB.zip\r\n", true},       // a line end after the last line
        {"A.zip\n\nB.zip", true},           // LF only, an empty line
        {Gbk("皮肤.zip\r\n淺.zip"), true},  // 淺 is 9C 5C: a second byte of 0x5C is no separator
        {"", false},
        {"\r\n\r\n", false},
        {zip + "Aatrox.zip", false},
        {"A.zip\r\n..\\..\\x.zip", false},
        {"A.zip\r\nsub/x.zip", false},
        {"A.zip\r\nC:x.zip", false},
        {"A.zip\r\nx.zip:stream", false},
        {"A.zip\r\nB\x01.zip", false},
        {"A.zip\r\n..", false},
        {"A.zip\r\n\x80/x.zip", false},  // whatever counts as a lead byte
        {"A.zip\r\n\xB1:x.zip", false},
        {"A.zip\r\n" + std::string(64 * 1024, 'a'), false},
        {std::string(64 * 1024 - 4, 'a') + ".zip", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsTextArchiveList(c.content), c.list) << c.content.substr(0, 40);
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

namespace {

// What is on disk before an apply of "Skin.zip" and a clear-all, and what
// the backup and the restored list must be. "-" is no file.
struct Hostile {
    const char* what;
    std::string list, backup, record;
    std::string backupAfter, restored;
};

const std::string kNone = "-";

std::string Zip() {
    return std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + "Aatrox.zip\r\n" + std::string(100, '\0');
}

}  // namespace

TEST_F(ArchiveListTest, HostileAndForeignListsNeverBecomeTheBackup) {
    const std::string d = DefaultArchiveList();
    const std::string game1 = d + "\r\nNewHero.zip";  // a game update that adds one archive
    const std::string ours = "skinhelper archive record 1\r\nlisted\tOld.zip\r\n";
    const Hostile cases[] = {
        {"a zip in the list's place", Zip(), kNone, kNone, kNone, d},
        {"a zip in the list's place, the game's list kept", Zip(), game1, kNone, game1, game1},
        {"a zip in the backup's place", d + "\r\nOld.zip", Zip(), ours, Zip(), d},
        {"a zip in the backup's place, the game's list on disk", game1, Zip(), kNone, game1, game1},
        {"the game added one archive", game1, kNone, kNone, game1, game1},
        {"the game added one archive, a record of ours", game1, kNone, ours, game1, game1},
        {"an earlier version's list, no record", d + "\r\nOld.zip", kNone, kNone, d + "\r\nOld.zip", d + "\r\nOld.zip"},
        {"our own list", d + "\r\nOld.zip", kNone, ours, kNone, d},
        {"a list over 64 KiB", d + "\r\n" + std::string(70000, 'a'), kNone, kNone, kNone, d},
        {"a list naming a path", d + "\r\n..\\..\\evil.zip", kNone, kNone, kNone, d},
        {"a list naming a stream", d + "\r\nClientZips.txt:x", kNone, kNone, kNone, d},
        {"an empty list", "", kNone, kNone, kNone, d},
        {"a damaged record", game1, kNone, "skinhelper archive record 1\r\nlisted\t", game1, game1},
        {"a record of a later version", d + "\r\nOld.zip", kNone, "skinhelper archive record 2\r\nlisted\tOld.zip\r\n",
         d + "\r\nOld.zip", d + "\r\nOld.zip"},
    };
    for (const Hostile& c : cases) {
        TempFolder folder;
        std::filesystem::create_directories(platform::NativePath(folder.File("Game")));
        const auto put = [&](const char* name, const std::string& content) {
            if (content != kNone) folder.Write(name, content);
        };
        const auto read = [&](const char* name) {
            return std::filesystem::exists(platform::NativePath(folder.File(name))) ? folder.Read(name) : kNone;
        };
        put("Game\\ClientZips.txt", c.list);
        put("Game\\ClientZips.txt.bak", c.backup);
        put("Game\\ClientZips.txt.skinhelper", c.record);
        ASSERT_TRUE(WriteArchiveListIn(folder.Path(), "Skin.zip")) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt"), d + "\r\nSkin.zip") << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt.bak"), c.backupAfter) << c.what;
        ASSERT_TRUE(WriteArchiveListIn(folder.Path(), "Other.zip")) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt.bak"), c.backupAfter) << c.what;
        ASSERT_TRUE(WriteArchiveListIn(folder.Path(), Text())) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt"), c.restored) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt.bak"), c.backupAfter) << c.what;
        // Clear-all again changes nothing.
        ASSERT_TRUE(WriteArchiveListIn(folder.Path(), Text())) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt"), c.restored) << c.what;
    }
}

TEST_F(ArchiveListTest, NamesThatAreNoPlainFileNameAreNeverListed) {
    game.Write("Game\\ClientZips.txt", ArchiveListContent("Old.zip"));
    for (const char* name : {"a\r\nb.zip", "..\\x.zip", "sub/x.zip", "x.zip:stream", ".."}) {
        EXPECT_FALSE(Write(name)) << name;
        EXPECT_EQ(List(), ArchiveListContent("Old.zip")) << name;
    }
}

TEST_F(ArchiveListTest, TheListWaitsForAnotherWriterAndFailsAfterFiveSeconds) {
    game.Write("Game\\ClientZips.txt", DefaultArchiveList());
    platform::FileLock other;
    ASSERT_TRUE(other.Acquire(ArchiveListLockPath(game.Path()), 0));
    // Another holder that lets go while the write waits: the write goes through.
    std::thread release([&] {
        platform::SleepMs(200);
        other.Release();
    });
    EXPECT_TRUE(Write("New.zip"));
    release.join();
    EXPECT_EQ(List(), ArchiveListContent("New.zip"));

    // One that keeps it: nothing changes and the write reports its failure.
    ASSERT_TRUE(other.Acquire(ArchiveListLockPath(game.Path()), 0));
    EXPECT_FALSE(Write());
    EXPECT_EQ(List(), ArchiveListContent("New.zip"));
    other.Release();
    EXPECT_TRUE(Write());
    EXPECT_EQ(List(), DefaultArchiveList());
}
