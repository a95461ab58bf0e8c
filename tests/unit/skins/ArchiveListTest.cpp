// The game's archive list: its two forms, the atomic rewrite, the backup of
// a list the tool did not write, and the lists that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/FailPoint.h"
#include "platform/Paths.h"
#include "platform/Process.h"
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
    // One hero's skin, or clear-all for no name.
    bool Write(const Text& name = Text()) const { return WriteIn(game.Path(), name); }
    static bool WriteIn(const Text& folder, const Text& name) {
        return WriteArchiveList(folder, name.empty() ? ClearListChange() : ApplyListChange("H", 1, name, "share"))
            .written;
    }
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
    game.Write("Game\\ClientZips.txt", DefaultArchiveList() + "\r\n" + std::string(70000, 'x'));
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

TEST(ArchiveListText, SkinLinesFollowTheBase) {
    const auto skins = [](std::vector<const char*> archives) {
        std::vector<ListedSkin> lines;
        for (const char* archive : archives) lines.push_back({"hero", 1, archive, "", 0});
        return lines;
    };
    const struct {
        std::string base;
        std::vector<const char*> archives;
        std::string list;
    } cases[] = {
        {"A.zip", {}, "A.zip"},
        {"A.zip\r\n", {}, "A.zip\r\n"},  // the game's own bytes, as they were
        {"A.zip", {"x.zip", "y.zip"}, "A.zip\r\nx.zip\r\ny.zip"},
        {"A.zip\r\n", {"x.zip"}, "A.zip\r\nx.zip"},  // no empty line
        {"A.zip\n", {"x.zip"}, "A.zip\nx.zip"},
        {"A.zip\r\nB.zip", {"b.ZIP", "x.zip", "X.zip"}, "A.zip\r\nB.zip\r\nx.zip"},  // never listed twice
    };
    for (const auto& c : cases) EXPECT_EQ(ComposeArchiveList(c.base, skins(c.archives)), c.list) << c.list;
}

// The list is the truth: the record's lines are the tool's where the list
// still holds them, the rest of the list is the base.
TEST(ArchiveListText, TheRecordIsReconciledWithTheList) {
    const std::string d = DefaultArchiveList();
    ArchiveListFiles files;
    files.hasList = files.hasRecord = true;
    files.record.listed = {{"A", 1, "a.zip", "s", 1}, {"B", 2, "b.zip", "s", 1}, {"C", 3, "c.zip", "s", 1}};

    files.list = d + "\r\nc.zip\r\na.zip";  // b's line is gone
    ArchiveListState state = ReconcileArchiveList(files);
    EXPECT_EQ(state.base, d);
    EXPECT_FALSE(state.newBase);
    ASSERT_EQ(state.skins.size(), 2u);
    EXPECT_EQ(state.skins[0].hero, "C");
    EXPECT_EQ(state.skins[1].hero, "A");
    EXPECT_EQ(state.lines, (std::vector<int>{35, 36}));

    // A game update rewrote the list: its lines are the base, ours that it kept stay ours.
    files.list = "New.zip\r\nb.zip\r\nMore.zip";
    state = ReconcileArchiveList(files);
    EXPECT_EQ(state.base, "New.zip\r\nMore.zip");
    EXPECT_TRUE(state.newBase);
    ASSERT_EQ(state.skins.size(), 1u);
    EXPECT_EQ(state.lines, (std::vector<int>{2}));

    // Without a record every line is the game's.
    files.hasRecord = false;
    files.list = d + "\r\na.zip";
    state = ReconcileArchiveList(files);
    EXPECT_EQ(state.base, files.list);
    EXPECT_TRUE(state.newBase);
    EXPECT_TRUE(state.skins.empty());

    // A line the kept game list names is the game's, whatever the record says.
    files.hasRecord = true;
    files.hasBackup = true;
    files.backup = "New.zip\r\na.zip";
    files.list = "New.zip\r\na.zip\r\nb.zip";
    state = ReconcileArchiveList(files);
    EXPECT_EQ(state.base, files.backup);
    EXPECT_FALSE(state.newBase);
    ASSERT_EQ(state.skins.size(), 1u);
    EXPECT_EQ(state.skins[0].hero, "B");

    // No list, or none that is text: the known base and no lines.
    files.list = std::string("PK\x03\x04", 4);
    state = ReconcileArchiveList(files);
    EXPECT_EQ(state.base, files.backup);
    EXPECT_TRUE(state.skins.empty());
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
    EXPECT_EQ(List(), updated + "\r\nA.zip");
    EXPECT_EQ(game.Read("Game\\ClientZips.txt.bak"), updated);
    ASSERT_TRUE(Write("B.zip"));  // our own list on disk: the backup stays as it is
    EXPECT_EQ(List(), updated + "\r\nB.zip");
    EXPECT_EQ(game.Read("Game\\ClientZips.txt.bak"), updated);
    ASSERT_TRUE(Write());
    EXPECT_EQ(List(), updated);

    // A later update of the game replaces the older backup.
    const std::string later = "Only.zip";
    game.Write("Game\\ClientZips.txt", later);
    ASSERT_TRUE(Write("C.zip"));
    EXPECT_EQ(List(), later + "\r\nC.zip");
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
    EXPECT_FALSE(WriteIn(noGame.Path(), "A.zip"));
    EXPECT_FALSE(WriteIn(noGame.Path(), Text()));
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
    const std::string ours = "skinhelper archive record 2\r\nskin\t1\t0\tH\tOld.zip\t\r\n";  // the writer's hero
    const std::string older = "skinhelper archive record 1\r\nlisted\tOld.zip\r\n";
    const Hostile cases[] = {
        {"a zip in the list's place", Zip(), kNone, kNone, kNone, d},
        {"a zip in the list's place, the game's list kept", Zip(), game1, kNone, game1, game1},
        {"a zip in the backup's place", d + "\r\nOld.zip", Zip(), ours, Zip(), d},
        {"a zip in the backup's place, the game's list on disk", game1, Zip(), kNone, game1, game1},
        {"the game added one archive", game1, kNone, kNone, game1, game1},
        {"the game added one archive, a record of ours", game1, kNone, ours, game1, game1},
        {"an earlier version's list, no record", d + "\r\nOld.zip", kNone, kNone, d + "\r\nOld.zip", d + "\r\nOld.zip"},
        {"our own list", d + "\r\nOld.zip", kNone, ours, kNone, d},
        {"our own list, an older record", d + "\r\nOld.zip", kNone, older, kNone, d},
        {"a list over 64 KiB", d + "\r\n" + std::string(70000, 'a'), kNone, kNone, kNone, d},
        {"a list naming a path", d + "\r\n..\\..\\evil.zip", kNone, kNone, kNone, d},
        {"a list naming a stream", d + "\r\nClientZips.txt:x", kNone, kNone, kNone, d},
        {"an empty list", "", kNone, kNone, kNone, d},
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
        const std::string base = c.backupAfter != kNone && IsTextArchiveList(c.backupAfter) ? c.backupAfter : d;
        ASSERT_TRUE(WriteIn(folder.Path(), "Skin.zip")) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt"), base + "\r\nSkin.zip") << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt.bak"), c.backupAfter) << c.what;
        ASSERT_TRUE(WriteIn(folder.Path(), "Other.zip")) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt"), base + "\r\nOther.zip") << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt.bak"), c.backupAfter) << c.what;
        ASSERT_TRUE(WriteIn(folder.Path(), Text())) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt"), c.restored) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt.bak"), c.backupAfter) << c.what;
        // Clear-all again changes nothing.
        ASSERT_TRUE(WriteIn(folder.Path(), Text())) << c.what;
        EXPECT_EQ(read("Game\\ClientZips.txt"), c.restored) << c.what;
    }
}

TEST_F(ArchiveListTest, NamesThatAreNoPlainFileNameAreNeverListed) {
    game.Write("Game\\ClientZips.txt", DefaultArchiveList() + "\r\nOld.zip");
    for (const char* name : {"a\r\nb.zip", "..\\x.zip", "sub/x.zip", "x.zip:stream", ".."}) {
        EXPECT_FALSE(Write(name)) << name;
        EXPECT_EQ(List(), DefaultArchiveList() + "\r\nOld.zip") << name;
    }
}

TEST_F(ArchiveListTest, TheListWaitsForAnotherWriterAndFailsAfterItsWait) {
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
    EXPECT_EQ(List(), DefaultArchiveList() + "\r\nNew.zip");

    // One that keeps it past the wait: nothing changes and the write says why.
    ASSERT_TRUE(other.Acquire(ArchiveListLockPath(game.Path()), 0));
    const ListWrite refused = WriteArchiveList(game.Path(), ClearListChange(), 0);
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.reason, Gbk("配置文件正被其他程序使用"));
    EXPECT_EQ(List(), DefaultArchiveList() + "\r\nNew.zip");
    other.Release();
    EXPECT_TRUE(Write());
    EXPECT_EQ(List(), DefaultArchiveList());
}

namespace {

// Temporary files of writers that were ended before they could move or
// remove them go at the next write; a running writer's stay, and so does
// every file that is not such a temporary file.
TEST_F(ArchiveListTest, TemporaryFilesOfEndedWritersAreRemoved) {
    // No system gives out this process id.
    const std::string gone = "1000000000", running = std::to_string(platform::CurrentProcessId());
    ASSERT_FALSE(platform::ProcessExists(1000000000ul));
    ASSERT_TRUE(platform::ProcessExists(platform::CurrentProcessId()));
    const std::vector<std::string> removed = {"ClientZips.txt." + gone + "-0-0a1b2c3d.tmp",
                                              "ClientZips.txt.bak." + gone + "-3-00000000.tmp",
                                              "ClientZips.txt.skinhelper." + gone + "-12-ffffffff.tmp"};
    const std::vector<std::string> kept = {"ClientZips.txt." + running + "-0-0a1b2c3d.tmp",
                                           "ClientZips.txt.tmp",
                                           "ClientZips.txt." + gone + "-0.tmp",
                                           "ClientZips.txt.lock." + gone + "-0-0a1b2c3d.tmp",
                                           "Skin.zip." + gone + "-0-0a1b2c3d.tmp",
                                           "ClientZips.txt." + gone + "-x-0a1b2c3d.tmp"};
    for (const std::string& name : removed) game.Write("Game\\" + name, "left behind");
    for (const std::string& name : kept) game.Write("Game\\" + name, "not ours to remove");
    ASSERT_TRUE(Write("New.zip"));
    for (const std::string& name : removed) EXPECT_FALSE(Exists("Game\\" + name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(Exists("Game\\" + name)) << name;
}

#ifdef SKINHELPER_FAIL_POINTS
// A game folder the user cannot write: the reason says so, whatever step
// met it first (here the lock file, as in a folder of Program Files).
TEST_F(ArchiveListTest, AFolderThatCannotBeWrittenSaysSo) {
    game.Write("Game\\ClientZips.txt", DefaultArchiveList() + "\r\nA.zip");
    game.Write("Game\\ClientZips.txt.skinhelper", "skinhelper archive record 2\r\nskin\t1\t0\tH\tA.zip\ts\r\n");
    struct Cleanup {
        ~Cleanup() { platform::InjectFileFailure("", platform::FileError::Other); }
    } cleanup;
    platform::InjectFileFailure("*\\Game\\*", platform::FileError::AccessDenied);
    for (const ListChange& change : {RestoreListChange("H"), ClearListChange()}) {
        const ListWrite written = WriteArchiveList(game.Path(), change);
        EXPECT_FALSE(written.written);
        EXPECT_EQ(written.reason, Gbk("没有写入权限"));
    }
    // A later step that meets a full disk.
    platform::InjectFileFailure("", platform::FileError::Other);
    platform::InjectFileFailure("*\\Game\\ClientZips.txt", platform::FileError::DiskFull);
    const ListWrite written = WriteArchiveList(game.Path(), ClearListChange());
    EXPECT_FALSE(written.written);
    EXPECT_EQ(written.reason, Gbk("磁盘空间不足"));
    EXPECT_EQ(List(), DefaultArchiveList() + "\r\nA.zip");
}
#endif

}  // namespace
