// The player's choices in the record: they outlive a list the game writes
// (they are then not listed), leave it only when the player takes them off,
// and are read from records of every version.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "skins/ArchiveList.h"
#include "skins/Reapply.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

namespace {

struct ChoicesTest : ::testing::Test {
    TempFolder game;
    void SetUp() override {
        std::filesystem::create_directories(platform::NativePath(game.File("Game")));
        for (const char* name : {"A.zip", "B.zip", "C.zip", "D.zip"}) game.Write(Text("Game\\") + name, name);
    }
    ArchiveListState State() const {
        ArchiveListState state;
        EXPECT_TRUE(ReadArchiveListState(game.Path(), state));
        return state;
    }
    // Each choice as "HERO SKIN" with "+" when listed, "-" when not, in order.
    std::vector<std::string> Choices() const {
        const ArchiveListState state = State();
        std::vector<std::string> out;
        for (const ListedSkin& choice : state.choices)
            out.push_back(choice.hero + " " + std::to_string(choice.skin) + (ChoiceListed(state, choice) ? "+" : "-"));
        return out;
    }
    std::string Read(const char* relative) const {
        return std::filesystem::exists(platform::NativePath(game.File(relative))) ? game.Read(relative) : "(none)";
    }
};

const Text kList = "Game\\ClientZips.txt";

// Step by step over one game folder: the tool's writes, the game's writes,
// and what the list, the backup and the choices are after each.
TEST_F(ChoicesTest, ChoicesOutliveTheGamesListsUntilThePlayerTakesThemOff) {
    const Text base = DefaultArchiveList();
    const Text update = base + "\r\nPatch.zip";  // a game update's own list
    struct Step {
        const char* what;
        std::function<bool(ChoicesTest&)> step;  // false: the step failed
        Text list;                               // afterwards
        Text backup;
        std::vector<std::string> choices;
    };
    const auto write = [](ListChange change) {
        return [change](ChoicesTest& t) { return WriteArchiveList(t.game.Path(), change).written; };
    };
    const auto gameWrites = [](Text list) {
        return [list](ChoicesTest& t) {
            t.game.Write(kList, list);
            return true;
        };
    };
    const std::vector<Step> steps = {
        {"A then B applied",
         [&](ChoicesTest& t) {
             return write(ApplyListChange("A", 1, "A.zip", "sa"))(t) &&
                    write(ApplyListChange("B", 2, "B.zip", "sb"))(t);
         },
         base + "\r\nA.zip\r\nB.zip",
         "(none)",
         {"A 1+", "B 2+"}},
        {"the game writes its default list", gameWrites(base), base, "(none)", {"A 1-", "B 2-"}},
        {"the game writes its update's list", gameWrites(update), update, "(none)", {"A 1-", "B 2-"}},
        {"C applied on top of the update",
         write(ApplyListChange("C", 1, "C.zip", "sc")),
         update + "\r\nC.zip",
         update,
         {"A 1-", "B 2-", "C 1+"}},
        {"the game writes its list with B's line and one of its own",
         gameWrites(update + "\r\nB.zip\r\nMore.zip"),
         update + "\r\nB.zip\r\nMore.zip",
         update,
         {"A 1-", "B 2-", "C 1-"}},
        {"A restored",
         write(RestoreListChange("A")),
         update + "\r\nB.zip\r\nMore.zip",
         update + "\r\nB.zip\r\nMore.zip",
         {"B 2-", "C 1-"}},
        {"B chosen again",
         write(ApplyListChange("B", 3, "D.zip", "sd")),
         update + "\r\nB.zip\r\nMore.zip\r\nD.zip",
         update + "\r\nB.zip\r\nMore.zip",
         {"C 1-", "B 3+"}},
        {"clear-all", write(ClearListChange()), update + "\r\nB.zip\r\nMore.zip", update + "\r\nB.zip\r\nMore.zip", {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(s.step(*this));
        EXPECT_EQ(game.Read(kList), s.list);
        EXPECT_EQ(Read("Game\\ClientZips.txt.bak"), s.backup);
        EXPECT_EQ(Choices(), s.choices);
    }
}

// A choice whose archive is gone or replaced stays a choice, not listed:
// the player took nothing off.
TEST_F(ChoicesTest, AChoiceWhoseArchiveIsMissingOrReplacedStays) {
    ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange("A", 1, "A.zip", "sa")).written);
    ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange("B", 1, "B.zip", "sb")).written);
    game.Write(kList, DefaultArchiveList());
    std::filesystem::remove(platform::NativePath(game.File("Game\\A.zip")));
    game.Write("Game\\B.zip", "another file of another size");
    ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange("C", 1, "C.zip", "sc")).written);
    EXPECT_EQ(Choices(), (std::vector<std::string>{"A 1-", "B 1-", "C 1+"}));
}

TEST_F(ChoicesTest, RecordsOfEveryVersionRead) {
    const Text list = DefaultArchiveList() + "\r\nA.zip";
    const struct {
        const char* what;
        std::string record;
        std::vector<std::string> choices;
    } cases[] = {
        {"version 1: lines of no hero, no choices", "skinhelper archive record 1\r\nlisted\tA.zip\r\n", {}},
        {"version 2: its heroes' lines are their choices, listed or not, a hero's later line its newer",
         "skinhelper archive record "
         "2\r\nskin\t1\t5\tA\tA.zip\ts\r\nskin\t2\t5\tB\tB.zip\ts\r\nskin\t3\t5\tB\tC.zip\ts\r\n",
         {"A 1+", "B 3-"}},
        {"version 3: the choices as written",
         "skinhelper archive record "
         "3\r\nchoice\t2\t5\tB\tB.zip\ts\r\nchoice\t1\t5\tA\tA.zip\ts\r\nskin\t1\t5\tA\tA.zip\ts\r\n",
         {"B 2-", "A 1+"}},
        {"version 3: a listed line is its hero's choice whatever the choices say",
         "skinhelper archive record 3\r\nchoice\t2\t5\tA\tB.zip\ts\r\nskin\t1\t5\tA\tA.zip\ts\r\n",
         {"A 1+"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.Write(kList, list);
        game.Write("Game\\ClientZips.txt.skinhelper", c.record);
        EXPECT_EQ(Choices(), c.choices);
    }
    // A write cut short names the list it writes: its choices once that list
    // is on disk, those before otherwise.
    const std::string pending = "skinhelper archive record 3\r\nchoice\t1\t5\tA\tA.zip\ts\r\npending\t" +
                                std::to_string(list.size()) + "\t" + std::to_string(ListCrc(list)) +
                                "\r\nnext\t2\t5\tB\tB.zip\ts\r\nskin\t1\t5\tA\tA.zip\ts\r\n";
    game.Write("Game\\ClientZips.txt.skinhelper", pending);
    game.Write(kList, list);
    EXPECT_EQ(Choices(), (std::vector<std::string>{"B 2-", "A 1+"}));  // its list: A's line is still the list's
    game.Write(kList, list + "\r\nOther.zip");
    EXPECT_EQ(Choices(), (std::vector<std::string>{"A 1+"}));
    // Two choices of one hero are no record of ours.
    ArchiveRecord record;
    EXPECT_FALSE(ParseArchiveRecord(
        "skinhelper archive record 3\r\nchoice\t1\t5\tA\tA.zip\ts\r\nchoice\t2\t5\tA\tB.zip\ts\r\n", record));
    EXPECT_FALSE(ParseArchiveRecord("skinhelper archive record 2\r\nchoice\t1\t5\tA\tA.zip\ts\r\n", record));
}

// After a game update: the whole archives listed again on top of the game's
// list in the order chosen, every other choice named with why, the choices
// kept; a second run lists nothing more.
TEST_F(ChoicesTest, ReapplyListsTheWholeArchivesAgainAndNamesTheRest) {
    const zipwriter::ZipBytes zip = zipwriter::MakeZip({{"DATA/Characters/a.dds", std::string(4000, 'a'), false}});
    const std::string whole(zip.begin(), zip.end());
    for (const char* name : {"A.zip", "B.zip", "C.zip", "D.zip"}) game.Write(Text("Game\\") + name, whole);
    for (const char* hero : {"D", "C", "B", "A"})
        ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange(hero, 1, Text(hero) + ".zip", "s")).written);
    const Text update = DefaultArchiveList() + "\r\nPatch.zip";
    game.Write(kList, update);
    std::filesystem::remove(platform::NativePath(game.File("Game\\B.zip")));
    std::string damaged = whole;
    damaged[damaged.size() / 2] ^= 0x55;  // inside the stored entry: its CRC fails
    game.Write("Game\\C.zip", damaged);
    game.Write("Game\\A.zip", whole + "more");
    EXPECT_EQ(RestorableChoices(game.Path(), State()).size(), 2u);  // D and C: present with their sizes

    std::vector<std::pair<int, int>> progress;
    const Reapply first = ReapplyChoices(game.Path(), [&](int done, int total) { progress.emplace_back(done, total); });
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    ASSERT_TRUE(first.written);
    EXPECT_FALSE(first.AllListed());
    std::vector<std::string> outcomes;
    for (const ReapplyOutcome& o : first.outcomes)
        outcomes.push_back(o.choice.hero + (o.listed ? " listed" : " " + platform::Cp936ToUtf8(o.reason)));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"D listed", "C 压缩包损坏：第 1 个文件校验失败", "B 皮肤文件不存在",
                                                  "A 皮肤文件已被改动"}));
    EXPECT_EQ(game.Read(kList), update + "\r\nD.zip");
    EXPECT_EQ(Read("Game\\ClientZips.txt.bak"), update);  // the game's new list is kept
    EXPECT_EQ(Choices(), (std::vector<std::string>{"D 1+", "C 1-", "B 1-", "A 1-"}));

    const Reapply second = ReapplyChoices(game.Path());
    EXPECT_EQ(second.outcomes.size(), 3u);
    EXPECT_EQ(game.Read(kList), update + "\r\nD.zip");
    ASSERT_TRUE(WriteArchiveList(game.Path(), ClearListChange()).written);
    EXPECT_TRUE(ReapplyChoices(game.Path()).AllListed());  // nothing chosen: nothing left to list
    EXPECT_EQ(game.Read(kList), update);
}

// Written and read back: a choice keeps every field.
TEST(ChoicesFormat, AChoiceReadsBackAsWritten) {
    ArchiveRecord record;
    ListedSkin choice;
    choice.hero = Gbk("安妮");
    choice.skin = 4;
    choice.archive = Gbk("皮肤 A.zip");
    choice.share = "http://s.example/x?pwd=1%2";
    choice.size = 1234;
    record.choices = {choice};
    ArchiveRecord back;
    ASSERT_TRUE(ParseArchiveRecord(FormatArchiveRecord(record), back));
    ASSERT_EQ(back.choices.size(), 1u);
    EXPECT_EQ(back.choices[0].hero, choice.hero);
    EXPECT_EQ(back.choices[0].skin, 4);
    EXPECT_EQ(back.choices[0].archive, choice.archive);
    EXPECT_EQ(back.choices[0].share, choice.share);
    EXPECT_EQ(back.choices[0].size, 1234);
}

}  // namespace
