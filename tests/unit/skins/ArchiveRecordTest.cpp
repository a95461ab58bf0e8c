// The record beside the list: its file format, which archives the tool owns,
// and the names under which new archives are saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <utility>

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
    EXPECT_EQ(text.substr(0, 29), "skinhelper archive record 3\r\n");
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
         {"", "skinhelper archive record 4\r\n", "skinhelper archive record 1\r\nlisted\ta\\b.zip\r\n",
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

// Records that came to be damaged, hostile or newer, and the writes over
// them: the game's own list is never lost, a line the tool cannot show to be
// its own is never removed, and a record reads back as it was written.
struct RecordCase {
    const char* what;
    std::string list, backup, record;                   // "-": no file
    std::vector<std::pair<const char*, int>> archives;  // files in Game and their sizes
    // "apply HERO ARCHIVE SHARE", "restore HERO", "clear" in turn; or "read":
    // the record parsed, formatted and parsed again.
    std::vector<std::string> ops;
    std::string listAfter, backupAfter;
    std::string bad;       // the record moved aside, "-" for none
    bool lastOk = true;    // the last write written, or the record read
    const char* reason;    // of the last write that failed, UTF-8
};

const std::string kNoFile = "-";

TEST(RecordCases, TheGamesListSurvivesEveryRecord) {
    const std::string d = DefaultArchiveList();
    const std::string game1 = d + "\r\nNewHero.zip";
    const std::string v2 = "skinhelper archive record 2\r\n";
    const std::string leadShare = "http://s/?x=\xB6";  // ends in a code-page-936 lead byte
    const std::string withNul = v2 + std::string("skin\t1\t5\tH\tA.zip\ta\0b\r\n", 22);
    const std::string badLine = v2 + "skin\tx\t5\tH\tA.zip\ts\r\n";
    const std::string newer = "skinhelper archive record 4\r\nskin\t1\t5\tH\tA.zip\ts\tmore\r\n";
    const std::string hostile = v2 + "skin\t1\t3\tH\tGameNew.zip\ts\r\n";
    const std::string first = "skinhelper archive record 1\r\nlisted\tGameNew.zip\r\n";
    const RecordCase cases[] = {
        {"a share ending in a lead byte, then clear-all", d, kNoFile, kNoFile, {{"A.zip", 5}, {"B.zip", 6}},
         {"apply H A.zip " + leadShare, "apply G B.zip s2", "clear"}, d, kNoFile, kNoFile, true, ""},
        {"a share ending in a lead byte, then restore", d, kNoFile, kNoFile, {{"A.zip", 5}},
         {"apply H A.zip " + leadShare, "restore H"}, d, kNoFile, kNoFile, true, ""},
        {"a raw zero byte in a record line", d + "\r\nA.zip", kNoFile, withNul, {{"A.zip", 5}, {"B.zip", 6}, {"C.zip", 7}},
         {"apply G B.zip s", "apply K C.zip s", "clear"}, d + "\r\nA.zip", kNoFile, withNul, true, ""},
        {"a damaged line, the game's list kept", game1 + "\r\nA.zip", game1, badLine,
         {{"A.zip", 5}, {"B.zip", 6}, {"C.zip", 7}}, {"apply G B.zip s", "apply K C.zip s", "clear"},
         game1 + "\r\nA.zip", game1, badLine, true, ""},
        {"a damaged record, no game list kept", game1, kNoFile, badLine, {{"NewHero.zip", 9}, {"B.zip", 6}},
         {"apply G B.zip s", "clear"}, game1, kNoFile, badLine, true, ""},
        {"a record of a newer version", d + "\r\nA.zip", kNoFile, newer, {{"A.zip", 5}}, {"clear"}, d + "\r\nA.zip",
         kNoFile, kNoFile, false, "配置记录来自更新的版本"},
        {"a record naming a game line, clear-all", d + "\r\nGameNew.zip", kNoFile, hostile, {{"GameNew.zip", 10}},
         {"clear"}, d + "\r\nGameNew.zip", d + "\r\nGameNew.zip", kNoFile, true, ""},
        {"a record naming a game line, restore", d + "\r\nGameNew.zip", kNoFile, hostile, {{"GameNew.zip", 10}},
         {"restore H"}, d + "\r\nGameNew.zip", d + "\r\nGameNew.zip", kNoFile, true, ""},
        {"a version-1 line whose file is there", d + "\r\nGameNew.zip", kNoFile, first,
         {{"GameNew.zip", 10}, {"A.zip", 5}}, {"apply H A.zip s", "clear"}, d + "\r\nGameNew.zip", kNoFile, kNoFile,
         true, ""},
        {"read: a raw zero byte", "", "", withNul, {}, {"read"}, "", "", "", false, ""},
        {"read: a line ending in a lead byte", "", "", v2 + "skin\t1\t5\tH\tA.zip\t" + leadShare + "\r\narchive\t5\tA.zip\t" +
                                                        leadShare + "\r\n",
         {}, {"read"}, "", "", "", true, ""},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ops == std::vector<std::string>{"read"}) {
            ArchiveRecord record, again;
            ASSERT_EQ(ParseArchiveRecord(c.record, record), c.lastOk);
            if (!c.lastOk) continue;
            const Text formatted = FormatArchiveRecord(record);
            ASSERT_TRUE(ParseArchiveRecord(formatted, again));
            EXPECT_EQ(FormatArchiveRecord(again), formatted);
            ASSERT_EQ(again.listed.size(), 1u);
            EXPECT_EQ(again.listed[0].share, leadShare);
            ASSERT_EQ(again.archives.size(), 1u);
            EXPECT_EQ(again.archives[0].share, leadShare);
            continue;
        }
        TempFolder folder;
        std::filesystem::create_directories(platform::NativePath(folder.File("Game")));
        const auto put = [&](const char* name, const std::string& content) {
            if (content != kNoFile) folder.Write(name, content);
        };
        const auto read = [&](const char* name) {
            return std::filesystem::exists(platform::NativePath(folder.File(name))) ? folder.Read(name) : kNoFile;
        };
        put("Game\\ClientZips.txt", c.list);
        put("Game\\ClientZips.txt.bak", c.backup);
        put("Game\\ClientZips.txt.skinhelper", c.record);
        for (const auto& archive : c.archives)
            folder.Write(Text("Game\\") + archive.first, std::string(static_cast<std::size_t>(archive.second), 'z'));
        ListWrite last;
        std::string recordBefore;
        for (const std::string& op : c.ops) {
            std::istringstream words(op);
            std::string verb, hero, archive, share;
            words >> verb >> hero >> archive >> share;
            recordBefore = read("Game\\ClientZips.txt.skinhelper");
            last = WriteArchiveList(folder.Path(), verb == "apply"     ? ApplyListChange(hero, 1, archive, share)
                                                   : verb == "restore" ? RestoreListChange(hero)
                                                                       : ClearListChange());
        }
        EXPECT_EQ(last.written, c.lastOk);
        EXPECT_EQ(last.reason, Gbk(c.reason));
        if (!c.lastOk) {
            EXPECT_EQ(read("Game\\ClientZips.txt.skinhelper"), recordBefore);
        }
        EXPECT_EQ(read("Game\\ClientZips.txt"), c.listAfter);
        EXPECT_EQ(read("Game\\ClientZips.txt.bak"), c.backupAfter);
        EXPECT_EQ(read("Game\\ClientZips.txt.skinhelper.bad"), c.bad);
    }
}

// Any field without a zero byte reads back as it was written, whatever its
// bytes: lead bytes at its end, lone trail bytes, tabs, line ends, '%'.
TEST(ArchiveRecordFormat, EveryFieldReadsBackAsWritten) {
    std::mt19937 random(20261217);
    // Bytes that matter more often than chance gives them.
    const std::string interesting("\x81\xB6\xFE\x80\xFF\x40\x7F\t\r\n%\\ ", 13);
    const auto field = [&](bool nonEmpty) {
        std::string bytes;
        const std::size_t length = std::uniform_int_distribution<std::size_t>(nonEmpty ? 1 : 0, 12)(random);
        for (std::size_t i = 0; i < length; ++i) {
            const int pick = std::uniform_int_distribution<int>(0, 3)(random);
            bytes += pick == 0 ? interesting[std::uniform_int_distribution<std::size_t>(0, interesting.size() - 1)(random)]
                               : static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
        }
        return bytes;
    };
    for (int round = 0; round < 2000; ++round) {
        ArchiveRecord record;
        // Names are whatever the line holds: the format keeps any bytes, the
        // list's rules are not its business, but a listed name is a file name.
        const std::string name = "n" + field(false) + ".zip";
        std::string safe;
        for (const char c : name)
            if (static_cast<unsigned char>(c) >= 0x20 && c != '/' && c != '\\' && c != ':' && c != 0x7F) safe += c;
        if (!IsListedFileName(safe)) continue;
        record.listed = {{field(true), 7, safe, field(false), 123}};
        record.archives = {{safe, 9, field(true)}};
        const Text text = FormatArchiveRecord(record);
        ArchiveRecord back;
        ASSERT_TRUE(ParseArchiveRecord(text, back)) << text;
        ASSERT_EQ(back.listed.size(), 1u);
        EXPECT_EQ(back.listed[0].hero, record.listed[0].hero);
        EXPECT_EQ(back.listed[0].archive, safe);
        EXPECT_EQ(back.listed[0].share, record.listed[0].share);
        ASSERT_EQ(back.archives.size(), 1u);
        EXPECT_EQ(back.archives[0].share, record.archives[0].share);
        // Every line ends in CR LF right after a byte that is no lead byte
        // left alone, and holds no other control byte than its tabs.
        std::size_t start = text.find("\r\n") + 2;  // after the version line
        for (std::size_t end = text.find("\r\n", start); end != Text::npos; end = text.find("\r\n", start)) {
            for (std::size_t i = start; i < end; ++i)
                EXPECT_TRUE(text[i] == '\t' || static_cast<unsigned char>(text[i]) > 0x20) << text;
            start = end + 2;
        }
        EXPECT_EQ(start, text.size());
    }
}

// A record that does not read is moved aside for whoever wants to know what
// it said; the three newest are kept, none overwritten.
TEST_F(ArchiveRecordTest, UnreadableRecordsAreMovedAsideNewestFirst) {
    const Text bad = "Game\\ClientZips.txt.skinhelper.bad";
    game.Write(bad, "third");
    game.Write(bad + ".1", "second");
    game.Write(bad + ".2", "first");
    game.Write("Game\\ClientZips.txt.skinhelper", "skinhelper archive record 2\r\nbroken\r\n");
    ASSERT_TRUE(Write("A.zip", "share-a"));
    EXPECT_EQ(game.Read(bad), "skinhelper archive record 2\r\nbroken\r\n");
    EXPECT_EQ(game.Read(bad + ".1"), "third");
    EXPECT_EQ(game.Read(bad + ".2"), "second");
    EXPECT_FALSE(std::filesystem::exists(platform::NativePath(game.File(bad + ".3"))));
    EXPECT_EQ(Listed(), std::vector<Text>{"A.zip"});  // a record again
}

// The record stays within the size any reader reads: notes of archives no
// line lists go first, and a record that is too large even without them is
// not written.
TEST_F(ArchiveRecordTest, TheRecordNeverGrowsPastItsLimit) {
    const std::string longShare(200 * 1024, 's');
    for (const char* name : {"Old1.zip", "Old2.zip", "Old3.zip", "Kept.zip"}) PutArchive(name, 1);
    Text record = "skinhelper archive record 2\r\nskin\t1\t1\tK\tKept.zip\tk\r\n";
    for (const char* name : {"Old1.zip", "Old2.zip", "Kept.zip", "Old3.zip"})
        record += Text("archive\t1\t") + name + "\t" + longShare + "\r\n";
    game.Write("Game\\ClientZips.txt", DefaultArchiveList() + "\r\nKept.zip");
    game.Write("Game\\ClientZips.txt.skinhelper", record);
    PutArchive("New.zip", 1);
    ASSERT_TRUE(Write("New.zip", longShare + "n"));
    EXPECT_LE(game.Read("Game\\ClientZips.txt.skinhelper").size(), kRecordLimit);
    std::vector<Text> names;
    for (const RecordedArchive& archive : Read().archives) names.push_back(archive.name);
    // The oldest unlisted went: the new share stands in both its choice and
    // its line, so two of them.
    EXPECT_EQ(names, (std::vector<Text>{"Kept.zip", "Old3.zip", "New.zip"}));

    const ListWrite refused = WriteArchiveList(game.Path(), ApplyListChange("H", 1, "New.zip", Text(kRecordLimit, 'x')));
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.reason, Gbk("配置记录过大"));
    EXPECT_EQ(game.Read("Game\\ClientZips.txt"), DefaultArchiveList() + "\r\nKept.zip\r\nNew.zip");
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
