// The record beside the list: its file format, which archives the tool owns,
// and the names under which new archives are saved.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "skins/ArchiveList.h"
#include "skins/ArchiveRecord.h"
#include "support/TempFolder.h"

namespace {

struct ArchiveRecordTest : ::testing::Test {
    TempFolder game;
    void SetUp() override { std::filesystem::create_directories(platform::NativePath(game.File("Game"))); }
    void PutArchive(const Text& name, std::size_t size) const { game.Write("Game\\" + name, std::string(size, 'z')); }
    // One hero's skin, or clear-all for no name.
    bool Write(const Text& name, const Text& share, std::int64_t size = 0) const {
        if (name.empty()) return WriteArchiveList(game.Path(), ClearListChange()).written;
        ListChange change = ApplyListChange("H", 1, name, share);
        change.skin.size = size;
        return WriteArchiveList(game.Path(), change).written;
    }
    std::vector<Text> Listed() const {
        std::vector<Text> names;
        for (const ListedSkin& line : Read().listed) names.push_back(line.archive);
        return names;
    }
    ArchiveRecord Read() const {
        ArchiveRecord record;
        EXPECT_TRUE(ReadArchiveRecord(game.Path(), record));
        return record;
    }
};

TEST(ArchiveRecordFormat, WritesAndReadsBackEveryByteOfAShare) {
    ArchiveRecord record;
    record.listed = {{Gbk("英雄\t甲"), 3, Gbk("皮肤 A.zip"), "http://share.example/s/a?x=1%20\t\r\nb", 1234},
                     {"", 0, "Old.zip", "", 0}};
    record.archives = {{Gbk("皮肤 A.zip"), 1234, "http://share.example/s/a?x=1%20\t\r\nb"}, {"B.zip", 0, "file-id-7"}};
    const Text text = FormatArchiveRecord(record);
    EXPECT_EQ(text.substr(0, 29), "skinhelper archive record 2\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);  // nothing in a share breaks a line
    ArchiveRecord back;
    ASSERT_TRUE(ParseArchiveRecord(text, back));
    ASSERT_EQ(back.listed.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.listed[i].hero, record.listed[i].hero);
        EXPECT_EQ(back.listed[i].skin, record.listed[i].skin);
        EXPECT_EQ(back.listed[i].archive, record.listed[i].archive);
        EXPECT_EQ(back.listed[i].share, record.listed[i].share);
        EXPECT_EQ(back.listed[i].size, record.listed[i].size);
    }

    ASSERT_EQ(back.archives.size(), 2u);
    EXPECT_EQ(back.archives[0].name, record.archives[0].name);
    EXPECT_EQ(back.archives[0].size, 1234);
    EXPECT_EQ(back.archives[0].share, record.archives[0].share);
    EXPECT_EQ(back.archives[1].share, "file-id-7");

    // The previous version's line names its archive only.
    ASSERT_TRUE(ParseArchiveRecord("skinhelper archive record 1\r\nlisted\tOld.zip\r\n", back));
    ASSERT_EQ(back.listed.size(), 1u);
    EXPECT_EQ(back.listed[0].archive, "Old.zip");
    EXPECT_EQ(back.listed[0].hero, "");
}

TEST(ArchiveRecordFormat, AnythingElseIsNoRecord) {
    for (const char* text :
         {"", "skinhelper archive record 3\r\n", "skinhelper archive record 1\r\nlisted\ta\\b.zip\r\n",
          "skinhelper archive record 2\r\nlisted\tA.zip\r\n",
          "skinhelper archive record 2\r\nskin\t1\t0\t\tA.zip\ts\r\n",
          "skinhelper archive record 2\r\nskin\t0\t0\tH\tA.zip\ts\r\n",
          "skinhelper archive record 2\r\nskin\t1\t0\tH\tsub/A.zip\ts\r\n",
          "skinhelper archive record 2\r\nskin\tx\t0\tH\tA.zip\ts\r\n", "skinhelper archive record 1\r\nlisted\t\r\n",
          "skinhelper archive record 1\r\nowned\tx\r\n", "skinhelper archive record 1\r\narchive\t-1\tA.zip\ts\r\n",
          "skinhelper archive record 1\r\narchive\t12\tA.zip\t\r\n",
          "skinhelper archive record 1\r\narchive\t12\tA.zip\ts%0\r\n",
          "skinhelper archive record 1\r\narchive\t12\tA.zip\ts%00\r\n",
          "skinhelper archive record 1\r\nlisted\tA.zip\tB.zip\r\n"}) {
        ArchiveRecord record;
        EXPECT_FALSE(ParseArchiveRecord(text, record)) << text;
        EXPECT_TRUE(record.listed.empty() && record.archives.empty()) << text;
    }
}

TEST_F(ArchiveRecordTest, AnArchiveIsOwnedForTheShareItCameFromWhileItKeepsItsSize) {
    PutArchive("Skin.zip", 100);
    ASSERT_TRUE(Write("Skin.zip", "share-a", 100));
    EXPECT_TRUE(RecordOwnsArchive(game.Path(), "Skin.zip", "share-a"));
    EXPECT_TRUE(RecordOwnsArchive(game.Path(), "skin.ZIP", "share-a"));  // Windows names ignore case
    EXPECT_FALSE(RecordOwnsArchive(game.Path(), "Skin.zip", "share-b"));
    EXPECT_FALSE(RecordOwnsArchive(game.Path(), "Skin.zip", ""));
    EXPECT_FALSE(RecordOwnsArchive(game.Path(), "Other.zip", "share-a"));
    EXPECT_EQ(Listed(), std::vector<Text>{"Skin.zip"});

    // Clear-all drops the line but not the archive: a later apply reuses it.
    ASSERT_TRUE(Write(Text(), Text()));
    EXPECT_TRUE(Read().listed.empty());
    EXPECT_TRUE(RecordOwnsArchive(game.Path(), "Skin.zip", "share-a"));

    // Another file in its place is no longer the tool's.
    PutArchive("Skin.zip", 101);
    EXPECT_FALSE(RecordOwnsArchive(game.Path(), "Skin.zip", "share-a"));
    EXPECT_TRUE(Read().archives.empty());
    std::filesystem::remove(platform::NativePath(game.File("Game\\Skin.zip")));
    EXPECT_FALSE(RecordOwnsArchive(game.Path(), "Skin.zip", "share-a"));
}

TEST_F(ArchiveRecordTest, OnlyWhatTheCallerFetchedIsRecorded) {
    PutArchive("Skin.zip", 100);
    ASSERT_TRUE(Write("Skin.zip", "share-a", 99));  // not the file that was downloaded
    EXPECT_FALSE(RecordOwnsArchive(game.Path(), "Skin.zip", "share-a"));
    ASSERT_TRUE(Write("Gone.zip", "share-a"));  // listed, but nothing on disk to own
    EXPECT_FALSE(RecordOwnsArchive(game.Path(), "Gone.zip", "share-a"));
    ASSERT_TRUE(Write("Skin.zip", "share-a"));  // -1: the size on disk
    EXPECT_TRUE(RecordOwnsArchive(game.Path(), "Skin.zip", "share-a"));
    ASSERT_TRUE(Write("Skin.zip", "share-b"));  // saved again from another share
    EXPECT_FALSE(RecordOwnsArchive(game.Path(), "Skin.zip", "share-a"));
    EXPECT_TRUE(RecordOwnsArchive(game.Path(), "Skin.zip", "share-b"));
    EXPECT_EQ(Read().archives.size(), 1u);
}

TEST_F(ArchiveRecordTest, ANewArchiveNeverTakesTheNameOfAFileTheToolDoesNotOwn) {
    game.Write("Game\\ClientZips.txt", DefaultArchiveList() + "\r\nNewHero.zip");  // the game's own list
    PutArchive("Foreign.zip", 10);
    PutArchive("Foreign(1).zip", 10);
    PutArchive("Mine.zip", 20);
    ASSERT_TRUE(Write("Mine.zip", "share-a"));
    PutArchive(Gbk("皮肤.zip"), 30);
    ASSERT_TRUE(Write(Gbk("皮肤(1).zip"), "share-a"));  // nothing there yet: listed, not owned
    PutArchive(Gbk("皮肤(1).zip"), 31);
    ASSERT_TRUE(Write(Gbk("皮肤(1).zip"), "share-b"));
    ASSERT_EQ(game.Read("Game\\ClientZips.txt.bak"), DefaultArchiveList() + "\r\nNewHero.zip");
    game.Write("Game\\ClientZips.txt.bak", DefaultArchiveList() + "\r\nNewHero.zip\r\nKept2.zip");
    const struct {
        const char* name;
        const char* share;
        const char* saveAs;
    } cases[] = {
        {"Fresh.zip", "share-a", "Fresh.zip"},
        {"Foreign.zip", "share-a", "Foreign(2).zip"},
        {"Mine.zip", "share-a", "Mine.zip"},
        {"mine.zip", "share-a", "mine.zip"},
        {"Mine.zip", "share-b", "Mine(1).zip"},
        {"皮肤.zip", "share-b", "皮肤(1).zip"},
        {"皮肤.zip", "share-c", "皮肤(2).zip"},
        {"Characters.zip", "share-a", "Characters(1).zip"},
        {"CHARACTERS.ZIP", "share-a", "CHARACTERS(1).ZIP"},
        {"NewHero.zip", "share-a", "NewHero(1).zip"},
        {"Aatrox.zip ", "share-a", "Aatrox(1).zip "},
        {"ClientZips.txt.", "share-a", ""},
        {"kept2.zip", "share-a", "kept2(1).zip"},
        {"ClientZips.txt", "share-a", "ClientZips(1).txt"},
        {"ClientZips.txt.skinhelper", "share-a", ""},
        {"clientzips.txt.lock", "share-a", ""},
        {"sub\\x.zip", "share-a", ""},
        {"", "share-a", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveSaveName(game.Path(), Gbk(c.name), c.share), Gbk(c.saveAs)) << c.name << " " << c.share;

    // The names of a game's list on disk are the game's too.
    game.Write("Game\\ClientZips.txt", "OnDisk.zip\r\nCharacters.zip");
    EXPECT_EQ(ArchiveSaveName(game.Path(), "OnDisk.zip", "share-a"), "OnDisk(1).zip");
}

TEST_F(ArchiveRecordTest, ARecordedLineWhoseListIsGoneIsDropped) {
    // A cut between the record and the list leaves a line the list lacks.
    game.Write("Game\\ClientZips.txt", DefaultArchiveList() + "\r\nA.zip");
    game.Write("Game\\ClientZips.txt.skinhelper",
               "skinhelper archive record 2\r\nskin\t1\t0\tA\tA.zip\t\r\nskin\t1\t0\tB\tB.zip\t\r\n");
    ASSERT_TRUE(Write("C.zip", Text()));
    EXPECT_EQ(Listed(), (std::vector<Text>{"A.zip", "C.zip"}));
    EXPECT_FALSE(std::filesystem::exists(platform::NativePath(game.File("Game\\ClientZips.txt.bak"))));
}

}  // namespace
