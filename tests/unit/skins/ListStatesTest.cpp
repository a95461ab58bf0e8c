// What every change of the list leaves behind, from every state the game
// folder can be in: the list's exact bytes, the record's lines, the applied
// mark of each hero and the badges the window is told of. The applier runs
// with stand-ins for the share link, the download and, for one row, the
// list writer; the catalogue and the files are real.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/CodePage.h"
#include "platform/FailPoint.h"
#include "platform/Paths.h"
#include "skins/AppliedSkins.h"
#include "skins/ArchiveList.h"
#include "skins/SkinApply.h"
#include "support/HeroCatalogue.h"
#include "support/TempFolder.h"
#include "unit/skins/ZipTestKit.h"

namespace {

using herotest::BuildHeroCatalogue;
using herotest::HeroCatalogueDescription;
using herotest::NumberedHeroes;

// Heroes A, B and C are records 1 to 3; skin k of hero A is archive "a<k>.zip".
const char* const kHeroes = "ABC";

Text HeroName(char hero) {
    return Gbk("英雄") + std::to_string(hero - 'A' + 1);
}

// The marks and removals the window is told of, in order: "A2" for a badge on
// hero A's skin 2, "-A" for a hero's badges removed, "clear" for all.
class BadgeObserver : public ApplyObserver {
public:
    void Marked(int record, int skin, const Text& status) override {
        Note(Hero(record) + std::to_string(skin));
        std::lock_guard<std::mutex> lock(mutex_);
        lastMarked = status;
    }
    void Restored(int record, const Text&) override { Note("-" + Hero(record)); }
    void Cleared(bool, const Text& reason) override {
        Note("clear");
        std::lock_guard<std::mutex> lock(mutex_);
        clearedReason = reason;
    }
    void Status(const Text& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lastStatus = text;
    }
    std::string Badges() {
        std::lock_guard<std::mutex> lock(mutex_);
        return badges_;
    }
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        badges_.clear();
    }

private:
    static std::string Hero(int record) { return std::string(1, static_cast<char>('A' + record - 1)); }
    void Note(const std::string& badge) {
        std::lock_guard<std::mutex> lock(mutex_);
        badges_ += (badges_.empty() ? "" : " ") + badge;
    }
    std::mutex mutex_;
    std::string badges_;

public:
    // Read once the apply or the clear-all has ended.
    Text lastMarked, lastStatus, clearedReason;
};

enum class Fails { Nothing, Resolution, Download, ArchiveCheck, ListWrite };

struct ListStatesTest : ::testing::Test {
    TempFolder game, program;
    HeroDatabase database;
    Services services;
    BadgeObserver observer;
    std::unique_ptr<SkinApplier> applier;
    Fails fails = Fails::Nothing;
    Text archive;                  // the name the next share resolves to
    std::map<Text, Bytes> served;  // what a download of an archive gives, when not a skin archive of its name

    void SetUp() override {
        std::filesystem::create_directories(platform::NativePath(game.File("Game")));
        HeroCatalogueDescription description;
        description.heroes = NumberedHeroes(3);
        ASSERT_TRUE(WriteCatalogueFile(program.File("sj.edb"), BuildHeroCatalogue(description, "205179")));
        ASSERT_TRUE(database.Open(program.File("sj.edb"), "205179"));
        ApplyTools tools;
        tools.resolve = [this](const Text&, const Text&, const HttpTimeouts&) {
            return fails == Fails::Resolution ? ShareLinkResult{}
                                              : ShareLinkResult{"http://files/" + archive, archive, ""};
        };
        tools.writeList = [this](const Text& directory, const ListChange& change) {
            if (fails != Fails::ListWrite) return WriteArchiveList(directory, change);
            ListWrite refused;  // as a writer that could not write: nothing changed
            ReadArchiveListState(directory, refused.state);
            return refused;
        };
        services.startDownload = [this](const DownloadRequest& request) {
            const Text& name = request.fileName;
            Bytes zip = fails == Fails::ArchiveCheck ? Bytes{'<', 'h', 't', 'm', 'l', '>'}
                                                     : ziptest::SkinArchive(std::string(name));
            if (served.count(name)) zip = served[name];
            const Text part = request.directory + "\\" + name + ".part";
            std::ofstream(platform::NativePath(part), std::ios::binary) << std::string(zip.begin(), zip.end());
            request.ended(DownloadEnd{part, fails != Fails::Download, {}});
            return true;
        };
        services.cancelDownload = [](int) { return true; };
        applier = std::make_unique<SkinApplier>(database, services, observer, tools);
    }
    void TearDown() override {
        applier.reset();
        database.Close();
    }

    void Apply(char hero, int skin) {
        archive = std::string(1, static_cast<char>(hero - 'A' + 'a')) + std::to_string(skin) + ".zip";
        ASSERT_TRUE(applier->Start(SkinChoice{hero - 'A' + 1, skin, game.Path(), Text()}));
        ASSERT_TRUE(applier->WaitUntilIdle(60000));
    }
    void Restore(char hero) { applier->Restore(game.Path(), hero - 'A' + 1); }

    std::string List() const { return game.Read("Game\\ClientZips.txt"); }
    // The reconciled record, as "A1 B2": hero and skin of each line in order,
    // each line naming the archive of that skin.
    std::string Record() const {
        ArchiveListState state;
        EXPECT_TRUE(ReadArchiveListState(game.Path(), state));
        std::string lines;
        for (const ListedSkin& skin : state.skins) {
            char hero = '?';
            for (const char* h = kHeroes; *h; ++h)
                if (HeroName(*h) == skin.hero) hero = *h;
            const std::string name = std::string(1, hero) + std::to_string(skin.skin);
            EXPECT_EQ(skin.archive, std::string(1, static_cast<char>(hero - 'A' + 'a')) + name.substr(1) + ".zip");
            lines += (lines.empty() ? "" : " ") + name;
        }
        return lines;
    }
    // Field 24 of A, B and C, as "1 0 2".
    std::string Marks() {
        return database.Use([](HeroCursor& c) {
            std::string marks;
            for (int record = 1; record <= 3; ++record) {
                c.GoTo(record);
                marks += (record > 1 ? " " : "") + std::to_string(c.ReadInteger(HeroRecord::appliedSkin));
            }
            return marks;
        });
    }
};

// The list the record's lines ("A1 B2") make over `base`.
std::string ListOf(const std::string& base, const std::string& record) {
    std::string list = base;
    for (std::size_t i = 0; i + 1 < record.size(); i += 3)
        list += "\r\n" + std::string(1, static_cast<char>(record[i] - 'A' + 'a')) + record[i + 1] + ".zip";
    return list;
}

TEST_F(ListStatesTest, EveryChangeFromEveryState) {
    const std::string d = DefaultArchiveList();
    const std::string gameList = d + "\r\nNewHero.zip";
    enum State { Default, AListed, ABListed, BeforeTheRecord, GamesOwnKept };
    const struct {
        const char* name;
        std::string base;  // what the lines follow afterwards
        std::string record;
    } states[] = {
        {"the default list", d, ""},
        {"A listed", d, "A1"},
        {"A and B listed", d, "A1 B1"},
        {"a list from before the record", d + "\r\nOld.zip", ""},
        {"the game's own list kept as the backup", gameList, "A1"},
    };
    enum class Op { ApplyAOther, ApplyC, RestoreA, RestoreC, ClearAll, FailAt };
    const struct {
        const char* name;
        Op op;
        Fails fails;
        // The record afterwards, per state; "same" for the state's own.
        const char* record[5];
        const char* badges;  // what the window is told
    } ops[] = {
        {"apply A's other skin", Op::ApplyAOther, Fails::Nothing, {"A2", "A2", "B1 A2", "A2", "A2"}, "A2"},
        {"apply C", Op::ApplyC, Fails::Nothing, {"C1", "A1 C1", "A1 B1 C1", "C1", "A1 C1"}, "C1"},
        {"restore A", Op::RestoreA, Fails::Nothing, {"", "", "B1", "", ""}, "-A"},
        {"restore a hero with nothing applied",
         Op::RestoreC,
         Fails::Nothing,
         {"same", "same", "same", "same", "same"},
         "-C"},
        {"clear-all", Op::ClearAll, Fails::Nothing, {"", "", "", "", ""}, "clear"},
        {"an apply that fails at resolution",
         Op::FailAt,
         Fails::Resolution,
         {"same", "same", "same", "same", "same"},
         ""},
        {"at download", Op::FailAt, Fails::Download, {"same", "same", "same", "same", "same"}, ""},
        {"at the archive check", Op::FailAt, Fails::ArchiveCheck, {"same", "same", "same", "same", "same"}, ""},
        {"at the list write", Op::FailAt, Fails::ListWrite, {"same", "same", "same", "same", "same"}, ""},
    };

    for (int s = 0; s < 5; ++s) {
        for (const auto& op : ops) {
            SCOPED_TRACE(std::string(states[s].name) + " / " + op.name);
            TearDown();
            std::filesystem::remove_all(platform::NativePath(game.File("Game")));
            SetUp();
            // The state, made as a user would reach it.
            if (s == BeforeTheRecord) {
                game.Write("Game\\ClientZips.txt", states[s].base);
                game.Write("Game\\Old.zip", "an archive listed before");
            } else if (s == GamesOwnKept) {
                game.Write("Game\\ClientZips.txt", gameList);
            } else {
                game.Write("Game\\ClientZips.txt", d);
            }
            if (s == AListed || s == ABListed || s == GamesOwnKept) Apply('A', 1);
            if (s == ABListed) Apply('B', 1);
            const std::string listBefore = List();
            const std::string marksBefore = Marks();
            ASSERT_EQ(Record(), states[s].record);
            if (s == GamesOwnKept) {
                ASSERT_EQ(game.Read("Game\\ClientZips.txt.bak"), gameList);
            }
            observer.Forget();

            fails = op.fails;
            switch (op.op) {
                case Op::ApplyAOther:
                    Apply('A', 2);
                    break;
                case Op::ApplyC:
                    Apply('C', 1);
                    break;
                case Op::RestoreA:
                    Restore('A');
                    break;
                case Op::RestoreC:
                    Restore('C');
                    break;
                case Op::ClearAll:
                    EXPECT_TRUE(applier->ClearAll(game.Path()));
                    break;
                case Op::FailAt:
                    Apply('A', 2);
                    break;
            }
            fails = Fails::Nothing;

            const bool same = std::string(op.record[s]) == "same";
            const std::string record = same ? states[s].record : op.record[s];
            EXPECT_EQ(Record(), record);
            if (same) {
                EXPECT_EQ(List(), listBefore);
                EXPECT_EQ(Marks(), marksBefore);
            } else {
                EXPECT_EQ(List(), ListOf(states[s].base, record));
            }
            // The marks are the record's, hero by hero.
            std::string marks;
            for (const char* h = kHeroes; *h; ++h) {
                const std::size_t at = (" " + record).find(std::string(" ") + *h);
                marks +=
                    (*h == 'A' ? "" : " ") + (at == std::string::npos ? std::string("0") : record.substr(at + 1, 1));
            }
            EXPECT_EQ(Marks(), marks);
            EXPECT_EQ(observer.Badges(), op.badges);
            // A failed apply brings no archive, not even one whose listing failed.
            EXPECT_EQ(std::filesystem::exists(platform::NativePath(game.File("Game\\a2.zip"))),
                      op.op == Op::ApplyAOther);
            // Archives stay in Game whatever is undone.
            if (!states[s].record.empty()) {
                EXPECT_TRUE(std::filesystem::exists(platform::NativePath(game.File("Game\\a1.zip"))));
            }
        }
    }
}

// Two archives that hold one file override each other in the game: the
// later line wins. The apply says so, and still goes ahead.
TEST_F(ListStatesTest, AnOverlapWithAnotherHerosArchiveIsTold) {
    const auto zip = [](std::vector<ziptest::ZipEntry> entries) {
        const ziptest::ZipBytes bytes = ziptest::MakeZip(entries);
        return Bytes(bytes.begin(), bytes.end());
    };
    served["a1.zip"] = zip({{"DATA/Characters/Ahri/Skin.dds", "a", true},
                            {"DATA/Characters/", "", false},
                            {"DATA/Characters/Ahri/only-a.bin", "a", true}});
    served["b1.zip"] = zip({{"data\\characters\\AHRI\\skin.DDS", "b", true},
                            {"data/characters/", "", false},  // a folder is no file
                            {"DATA/Characters/Ahri/only-b.bin", "b", true}});
    served["c1.zip"] = zip({{"DATA/Characters/Annie/skin.dds", "c", true}});
    Apply('A', 1);
    EXPECT_EQ(observer.lastMarked, AppliedText(HeroName('A')));
    Apply('B', 1);
    EXPECT_EQ(observer.lastMarked, AppliedText(HeroName('B')) + " " + Gbk("注意：覆盖了英雄1 的 1 个文件"));
    EXPECT_EQ(Record(), "A1 B1");
    Apply('C', 1);
    EXPECT_EQ(observer.lastMarked, AppliedText(HeroName('C')));
    EXPECT_EQ(Record(), "A1 B1 C1");
}

TEST(EntryPathKey, FoldsCaseAndSlashesOfSingleBytesOnly) {
    const struct {
        std::string path, key;
    } cases[] = {
        {"DATA\\Characters\\Ahri.DDS", "data/characters/ahri.dds"},
        {"data/characters/ahri.dds", "data/characters/ahri.dds"},
        {"\x9C\x5C/A", "\x9C\x5C/a"},  // 淺: its second byte is no separator
        {"\x81\x41/B", "\x81\x41/b"},  // nor a letter
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EntryPathKey(c.path), c.key) << c.path;
}

// A list that cannot even be read says nothing about the skins the game
// loads: a change that fails on it leaves every mark as it was.
TEST_F(ListStatesTest, AListThatCannotBeReadLeavesTheMarks) {
    game.Write("Game\\ClientZips.txt", DefaultArchiveList());
    Apply('A', 1);
    ASSERT_EQ(Marks(), "1 0 0");
    observer.Forget();
    std::filesystem::remove(platform::NativePath(game.File("Game\\ClientZips.txt")));
    std::filesystem::create_directories(platform::NativePath(game.File("Game\\ClientZips.txt")));
    EXPECT_FALSE(applier->Restore(game.Path(), 1));
    EXPECT_FALSE(applier->ClearAll(game.Path()));
    Apply('B', 1);
    EXPECT_EQ(Marks(), "1 0 0");
    EXPECT_EQ(observer.Badges(), "clear");  // the clear-all's report; no mark, no removal
}

#ifdef SKINHELPER_FAIL_POINTS
struct InjectedFailures {
    ~InjectedFailures() { platform::InjectFileFailure("", platform::FileError::Other); }
};

// A full disk when the list is written: the archive that the apply saved
// goes too, so that the next try saves it under its own name again instead
// of leaving one more file nobody owns.
TEST_F(ListStatesTest, AnArchiveThatCannotBeListedIsNotLeftBehind) {
    game.Write("Game\\ClientZips.txt", DefaultArchiveList());
    InjectedFailures cleanup;
    platform::InjectFileFailure("*\\Game\\ClientZips.txt", platform::FileError::DiskFull);
    Apply('A', 1);
    EXPECT_EQ(observer.lastStatus, WithReason(ListWriteFailedText(), Gbk("磁盘空间不足")));
    EXPECT_FALSE(std::filesystem::exists(platform::NativePath(game.File("Game\\a1.zip"))));
    EXPECT_EQ(List(), DefaultArchiveList());
    EXPECT_EQ(Marks(), "0 0 0");

    platform::InjectFileFailure("", platform::FileError::Other);
    Apply('A', 1);
    EXPECT_EQ(List(), ListOf(DefaultArchiveList(), "A1"));
    EXPECT_FALSE(std::filesystem::exists(platform::NativePath(game.File("Game\\a1(1).zip"))));
}

// Clear-all in a folder the user cannot write tells the window why.
TEST_F(ListStatesTest, ClearAllInAFolderThatCannotBeWrittenSaysWhy) {
    game.Write("Game\\ClientZips.txt", DefaultArchiveList());
    Apply('A', 1);
    InjectedFailures cleanup;
    platform::InjectFileFailure("*\\Game\\*", platform::FileError::AccessDenied);
    EXPECT_FALSE(applier->ClearAll(game.Path()));
    EXPECT_EQ(observer.clearedReason, Gbk("没有写入权限"));
    EXPECT_EQ(Marks(), "1 0 0");
}
#endif

}  // namespace
