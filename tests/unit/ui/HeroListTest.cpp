/*
 * Drives the hero grid through a headless window and checks what a user would see. Most tests
 * write a made-up catalogue with Open, bring up the list by entering page 2 or calling a builder
 * directly, then click, type or press keys through `host` and read the items back. Records() turns
 * the shown items into record numbers, and message boxes collect in `boxes` instead of opening.
 * Badges depend on the archive list in the game folder, so a test writes that list before the full
 * list is built. The GamePictureTest cases need no window: they read pictures straight from a
 * temporary folder.
 */
#include "unit/ui/HeroListTestKit.h"

#include "platform/Paths.h"
#include "skins/ArchiveList.h"
#include "ui/AppliedBadge.h"
#include "ui/Colours.h"
#include "ui/Handlers.h"
#include "ui/MainWindow.h"

#include <functional>
#include <thread>

namespace herotest {
namespace {

using HeroListTest = HeroBrowserTest;

// Both ends are included, so Range(1, 129) holds 129 numbers; `from` above `to` gives an empty
// vector.
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

TEST_F(HeroListTest, EnteringTheHeroPageShowsRecords1To129WithNamesIconsAndTheFullLayout) {
    Open(NumberedHeroes(129));
    PutGameFile("\\Air\\assets\\images\\champions\\Hero7_Square_0.png", "icon of hero 7");
    // The focus starts on the search box, so that finding it on the list further down proves that
    // entering the page moved it.
    window().pack.SetFocus(ui::SearchBoxName());
    host->ChoosePage(ui::TabName(), 2);

    // Records() parses element 3 of each item, the 5 by 1 text in the layout below, which carries
    // the record number.
    EXPECT_EQ(Records(), Range(1, 129));
    EXPECT_EQ(ItemText(7, 1), Gbk("英雄7"));
    EXPECT_EQ(ItemPicture(7, 2), B("icon of hero 7"));
    // A missing icon still gives an item, with a picture that draws nothing.
    EXPECT_EQ(ItemText(8, 1), Gbk("英雄8"));
    EXPECT_TRUE(ItemPicture(8, 2).empty());
    EXPECT_EQ(window().pack.FocusedName(), List());

    // `colour` is compared for kind 0 only; for kind 1 the test looks at the draw mode instead,
    // and the 0 in the table is filler.
    struct Expected {
        int kind, left, top, width, height;
        std::uint32_t colour;
    };
    // In order: the name, the icon, the record number and the badge. ItemText and ItemPicture
    // count elements from 1, so layout[3] is the element 4 that the badge checks read.
    const Expected layout[] = {
        {0, 0, 95, 100, 20, 0}, {1, 10, 10, 80, 80, 0}, {0, 0, 10, 5, 1, 0xFFFFFF}, {1, 50, 10, 40, 20, 0}};
    // Must stop the test on a wrong count, because the loop below indexes elements 0 to 3 without
    // a check of its own.
    ASSERT_EQ(window().pack.ListElementCount(List()), 4);
    window().pack.Read([&](const pack::Component& root) {
        // A depth-first search of the component tree by name. It is a std::function because the
        // lambda calls itself.
        std::function<const pack::Component*(const pack::Component&)> find = [&](const pack::Component& c) {
            if (c.name == List()) return &c;
            for (const pack::Component* child : c.children)
                if (const pack::Component* hit = find(*child)) return hit;
            // The cast is needed: a lambda without a declared return type must return the same
            // type everywhere, and a bare nullptr would not match the pointers above.
            return static_cast<const pack::Component*>(nullptr);
        };
        const pack::Component* list = find(root);
        // Leaves only this lambda when it fails, not the whole test, but that is enough to keep
        // the loop from using a null list.
        ASSERT_NE(list, nullptr);
        for (std::size_t i = 0; i < 4; ++i) {
            const pack::ListElement& e = list->elements[i];
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(e.kind, layout[i].kind);
            EXPECT_EQ(e.left, layout[i].left);
            EXPECT_EQ(e.top, layout[i].top);
            EXPECT_EQ(e.width, layout[i].width);
            EXPECT_EQ(e.height, layout[i].height);
            if (e.kind == 0) {
                EXPECT_EQ(e.colour, layout[i].colour);
                EXPECT_EQ(e.align, 3);
                EXPECT_EQ(e.font, Gbk("微软雅黑"));
                EXPECT_EQ(e.fontSize, 12);
            } else {
                EXPECT_EQ(e.drawMode, 1);
            }
        }
    });
    // The badge for the skin list is renewed by the full list.
    ASSERT_TRUE(window().BadgeImage());
    EXPECT_EQ(window().BadgeImage()->encoded, ui::AppliedBadge());
}

TEST_F(HeroListTest, BadgeFollowsTheAppliedSkinToleranceInTheFullListOnly) {
    struct Case {
        double applied;
        bool badge;
    };
    // A mark counts from 1 upward with a small tolerance below it: 0.99999995 is short by
    // 0.00000005 and gets the badge, 0.9999998 is short by 0.0000002 and does not. Three cases are
    // badged, which is the 3 added to the 129 icons in the picture count below.
    const Case cases[] = {{0, false}, {2, true}, {1, true}, {0.99999995, true}, {0.9999998, false}, {-1, false}};
    HeroCatalogueDescription description;
    // Stored as a double so that the fractions in the cases reach the list; a whole-number field
    // could not hold them.
    description.appliedKind = FieldKind::Double;
    description.heroes = NumberedHeroes(129);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        description.heroes[i].applied = cases[i].applied;
        description.heroes[i].flags[0] = 1;  // all of them melee
    }
    Open(description);
    // Without a game folder there is no list to follow: the marks are the
    // catalogue's.
    gameDirectory.Set(Text());
    BuildFullHeroList(window());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].applied);
        EXPECT_EQ(ItemPicture(static_cast<int>(i) + 1, 4), cases[i].badge ? ui::AppliedBadge() : Bytes());
    }
    // Badges are pictures of the list's group: two heroes badged, plus the icons.
    EXPECT_EQ(window().heroIconImages.Count(), 129 + 3);

    // Field 25 is flags[0], set above for the six cases only, so those six records are listed. A
    // category list has three elements, without the badge, so element 4 is empty even for applied
    // heroes.
    BuildCategoryList(window(), 25);
    ASSERT_EQ(Items(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(window().pack.ListElementCount(List()), 3);
    for (int i = 1; i <= Items(); ++i) EXPECT_TRUE(ItemPicture(i, 4).empty());
}

// The game's list is the truth: each full list sets the marks from it first,
// whatever the catalogue said and however the list changed meanwhile.
TEST_F(HeroListTest, TheFullListBadgesTheHeroesTheGamesListHolds) {
    std::vector<Hero> heroes = NumberedHeroes(129);
    heroes[4].applied = 2;  // a catalogue's mark the list does not back
    Open(heroes);
    PutGameFile("\\Game\\ClientZips.txt", DefaultArchiveList());
    // The skin is r - 6, so hero 9 gets skin 3 and hero 7 gets skin 1. Writing 9 before 7 shows
    // that the badges follow the records and not the order of the list's entries.
    for (int r : {9, 7})
        ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange(Gbk("英雄") + std::to_string(r), r - 6,
                                                                  "S" + std::to_string(r) + ".zip", "http://s"))
                        .written);
    host->ChoosePage(ui::TabName(), 2);
    std::vector<int> badged;
    for (int i = 1; i <= Items(); ++i)
        if (!ItemPicture(i, 4).empty()) badged.push_back(i);
    EXPECT_EQ(badged, (std::vector<int>{7, 9}));
    // Record 5 is heroes[4]: building the full list cleared the catalogue's mark of 2, as no
    // archive entry backs it.
    EXPECT_EQ(AppliedSkin(5), 0);
    EXPECT_EQ(AppliedSkin(7), 1);
    EXPECT_EQ(AppliedSkin(9), 3);

    // The game put its own list back: no skin is listed any more.
    PutGameFile("\\Game\\ClientZips.txt", DefaultArchiveList());
    // This button rebuilds the full list, which reads the archive list again; rewriting the file
    // alone changes nothing on screen.
    host->Click(Gbk("英雄类型按钮"));
    for (int i = 1; i <= Items(); ++i) EXPECT_TRUE(ItemPicture(i, 4).empty()) << i;
    EXPECT_EQ(AppliedSkin(7), 0);
}

// The walk has a fixed length: 128 records give 129 items with the last one repeated, and 200
// records stop at 129.
TEST_F(HeroListTest, WalksTake129StepsWhateverTheRecordCount) {
    Open(NumberedHeroes(128));
    BuildFullHeroList(window());
    std::vector<int> expected = Range(1, 128);
    expected.push_back(128);  // the last record once more for the missing one
    EXPECT_EQ(Records(), expected);

    // Closed first, because the next Open writes its catalogue to the same file name.
    window().heroes.Close();
    Open(NumberedHeroes(200));
    BuildFullHeroList(window());
    EXPECT_EQ(Records(), Range(1, 129));
}

TEST_F(HeroListTest, CategoryListKeepsFlagsWithin1e7Of1) {
    HeroCatalogueDescription description;
    description.flagKind = FieldKind::Double;
    description.heroes = NumberedHeroes(200);
    // Records 1 and 2 pass, as 1.00000005 is within the tolerance of 1; 0.9999998 is off by
    // 0.0000002 and fails. Unlike an applied mark, a flag of 2 does not count.
    const double values[] = {1, 1.00000005, 2, 0.9999, 0.9999998, 0};
    for (std::size_t i = 0; i < std::size(values); ++i) description.heroes[i].flags[3] = values[i];  // field 28
    // These straddle the end of the walk: 129 is the last record looked at, so 130 stays out
    // although its flag is set.
    for (int r : {127, 128, 129, 130}) description.heroes[static_cast<std::size_t>(r) - 1].flags[3] = 1;
    // Record 10 is both applied and flagged, to show that a category list gives no badge even
    // then.
    description.heroes[9].applied = 3;
    description.heroes[9].flags[3] = 1;
    Open(description);

    BuildCategoryList(window(), 28);
    EXPECT_EQ(Records(), (std::vector<int>{1, 2, 10, 127, 128, 129}));
    // In a filtered list the item number and the record number differ: item 3 is record 10.
    EXPECT_EQ(ItemText(3, 1), Gbk("英雄10"));
    for (int i = 1; i <= Items(); ++i) EXPECT_TRUE(ItemPicture(i, 4).empty());

    BuildCategoryList(window(), 34);  // nobody is female here
    // An empty category gives an empty grid and no message, where a search without a result shows
    // a box and the full list.
    EXPECT_EQ(Items(), 0);
    EXPECT_TRUE(boxes.empty());
}

// The buttons stand in field order, so button c must select flags[c], which is field 25 + c.
TEST_F(HeroListTest, EachFilterButtonSelectsItsFieldUnlessThePanelIsFullyIn) {
    const char* const buttons[] = {"近战按钮", "远程按钮", "物理按钮", "法术按钮", "坦克按钮",
                                   "辅助按钮", "打野按钮", "突进按钮", "男性按钮", "女性按钮"};
    std::vector<Hero> heroes = NumberedHeroes(129);
    // One hero for each category, at records 1, 4, 7 and so on to 28, so a button tied to the
    // wrong field shows the wrong record.
    for (int c = 0; c < 10; ++c) heroes[static_cast<std::size_t>(c) * 3].flags[c] = 1;  // hero 3c+1 in category c
    Open(heroes);
    host->ChoosePage(ui::TabName(), 2);
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE(buttons[c]);
        host->Click(Gbk(buttons[c]));
        EXPECT_EQ(Records(), std::vector<int>{3 * c + 1});
    }

    // Fully in: the filters change nothing; " 全部" still rebuilds.
    window().pack.SetLeft(ui::SkinPanelName(), ui::kPanelIn);
    host->Click(Gbk("近战按钮"));
    // Still the result of the tenth button, 3 * 9 + 1 = 28; a working filter would have shown
    // record 1.
    EXPECT_EQ(Records(), std::vector<int>{28});
    host->Click(Gbk("英雄类型按钮"));
    EXPECT_EQ(Items(), 129);
    host->Click(Gbk("近战按钮"));
    EXPECT_EQ(Items(), 129);
    // While the panel moves they work.
    window().pack.SetLeft(ui::SkinPanelName(), ui::kPanelIn + 16);
    host->Click(Gbk("近战按钮"));
    EXPECT_EQ(Records(), std::vector<int>{1});
}

// Which of " 全部" and the ten filters look chosen (gold and bold); the
// others are plain.
std::vector<Text> ChosenLooking(const pack::Pack& pack) {
    std::vector<Text> chosen;
    std::vector<Text> buttons = {ui::AllHeroesButtonName()};
    // The order of the result is fixed, the full-list button first and then the fields upward,
    // because callers compare whole vectors.
    for (int field = 25; field <= 34; ++field) buttons.push_back(ui::FilterButtonName(field));
    for (const Text& button : buttons) {
        const bool gold = pack.TextColour(button) == ui::colours::kGold;
        // Checked for every button, so one left bold without the gold, or gold without the bold,
        // fails even when the returned names are right.
        EXPECT_EQ(pack.Bold(button), gold) << button;
        if (gold) chosen.push_back(button);
    }
    return chosen;
}

TEST_F(HeroListTest, OnlyTheButtonWhoseListIsShownLooksChosen) {
    std::vector<Hero> heroes = NumberedHeroes(129);
    // Gives the search step below a name to find; the other heroes keep their numbered names.
    heroes[0].name = Gbk("探险家");
    Open(heroes);
    const std::vector<Text> all = {ui::AllHeroesButtonName()};
    const std::vector<Text> none;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Text> chosen;
    };
    // The order matters: each step starts from the look the one before left, so it also checks
    // that the old button went plain. Filter fields are 25 plus the button's position, so the
    // seventh button is 31.
    const Step steps[] = {
        {"page entered: the full list", [&] { host->ChoosePage(ui::TabName(), 2); }, all},
        {"a filter", [&] { host->Click(Gbk("打野按钮")); }, {ui::FilterButtonName(31)}},
        {"another filter", [&] { host->Click(Gbk("近战按钮")); }, {ui::FilterButtonName(25)}},
        {"全部", [&] { host->Click(ui::AllHeroesButtonName()); }, all},
        {"a filter again", [&] { host->Click(Gbk("女性按钮")); }, {ui::FilterButtonName(34)}},
        {"a search with a result",
         [&] {
             host->Type(ui::SearchBoxName(), Gbk("探险家"));
             host->Key(ui::SearchBoxName(), 13);
         },
         none},
        {"a search without one: the full list",
         [&] {
             host->Type(ui::SearchBoxName(), Gbk("无此人"));
             host->Key(ui::SearchBoxName(), 13);
         },
         all},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(ChosenLooking(window().pack), step.chosen);
    }
    // The filter refused while the panel is fully in leaves the look as it is.
    window().pack.SetLeft(ui::SkinPanelName(), ui::kPanelIn);
    host->Click(Gbk("近战按钮"));
    EXPECT_EQ(ChosenLooking(window().pack), all);
}

// Shows the full list of 200 heroes with names placed on both sides of the search's limit: records
// 5 and 6 can be found, 127 to 129 are shown but not searched, and 150 is not even shown.
struct SearchTest : HeroBrowserTest {
    void SetUp() override {
        // Must come first: it creates the window, the host and the game folder that the lines
        // below use.
        HeroBrowserTest::SetUp();
        std::vector<Hero> heroes = NumberedHeroes(200);
        heroes[4].name = Gbk("Ezreal 探险家");
        heroes[5].name = Gbk("探险家的影子");
        for (int r : {127, 128, 129, 150})
            heroes[static_cast<std::size_t>(r) - 1].name = Gbk("远古巫灵") + std::to_string(r);
        Open(heroes);
        PutGameFile("\\Game\\ClientZips.txt", DefaultArchiveList());
        // Written before the page is entered, so the first full list already badges record 127.
        ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange(Gbk("远古巫灵127"), 1, "S.zip", "http://s")).written);
        host->ChoosePage(ui::TabName(), 2);
    }
    void Search(const char* text) {
        host->Type(ui::SearchBoxName(), Gbk(text));
        host->Click(Gbk("搜索按钮"));
    }
};

TEST_F(SearchTest, FindsAnyPartOfANameInRecords1To126WithCaseSignificant) {
    Search("探险家");
    // Record 5 holds the word at the end of its name and record 6 at the start.
    EXPECT_EQ(Records(), (std::vector<int>{5, 6}));
    EXPECT_EQ(window().pack.ListElementCount(List()), 3);
    Search("Ezreal");
    EXPECT_EQ(Records(), std::vector<int>{5});
    EXPECT_TRUE(boxes.empty());

    // A half of a double-byte character matches nothing: "英" is D3 A2, "雄" D0 DB;
    // the bytes A2 D0 span the two characters.
    host->Type(ui::SearchBoxName(), "\xA2\xD0");
    host->Click(Gbk("搜索按钮"));
    ASSERT_EQ(boxes.size(), 1u);

    // The two miss for different reasons: the first differs in case from record 5, the second
    // names only records beyond 126.
    for (const char* missing : {"ezreal", "远古巫灵"}) {
        SCOPED_TRACE(missing);
        // The box from the search before is still recorded, and the count below expects exactly
        // one.
        boxes.clear();
        Search(missing);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, Gbk("未找到你输入的关键字"));
        EXPECT_EQ(boxes[0].title, Gbk("错误！"));
        EXPECT_EQ(boxes[0].flags, 0u);
        // Then the full list, with the badge of record 127.
        EXPECT_EQ(Records(), Range(1, 129));
        EXPECT_EQ(ItemPicture(127, 4), ui::AppliedBadge());
    }
}

TEST_F(SearchTest, TheHintOrNothingEmptiesTheBoxAndFocusesIt) {
    // A narrowed list is put up first; if an empty search rebuilt the full list, the records below
    // would show it.
    Search("探险家");
    for (const char* text : {"搜索英雄", ""}) {
        SCOPED_TRACE(text);
        // Moves the focus away, so that finding it on the box again is the search's doing.
        window().pack.SetFocus(List());
        Search(text);
        EXPECT_EQ(window().pack.GetText(ui::SearchBoxName()), "");
        EXPECT_EQ(window().pack.FocusedName(), ui::SearchBoxName());
        EXPECT_EQ(Records(), (std::vector<int>{5, 6}));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SearchTest, EnterSearchesOtherKeysDoNot) {
    host->Type(ui::SearchBoxName(), Gbk("探险家"));
    for (int code : {9, 27, 32, 65, 10}) host->Key(ui::SearchBoxName(), code);
    // None of the five other codes, 10 included, started a search; 13 does.
    EXPECT_EQ(Items(), 129);
    host->Key(ui::SearchBoxName(), 13);
    EXPECT_EQ(Records(), (std::vector<int>{5, 6}));
}

TEST_F(SearchTest, GainingTheFocusEmptiesTheBoxAndOnlyThat) {
    EXPECT_EQ(window().pack.GetText(ui::SearchBoxName()), Gbk("搜索英雄"));
    // Losing the focus while the hint stands leaves the hint alone; gaining it is what empties the
    // box.
    window().pack.RaiseFocus(ui::SearchBoxName(), pack::kFocusLost);
    EXPECT_EQ(window().pack.GetText(ui::SearchBoxName()), Gbk("搜索英雄"));
    host->Focus(ui::SearchBoxName());
    EXPECT_EQ(window().pack.GetText(ui::SearchBoxName()), "");
    EXPECT_EQ(window().pack.TextColour(ui::SearchBoxName()), 0xFF8080u);
    // Also a search typed before.
    host->Type(ui::SearchBoxName(), Gbk("探险家"));
    host->Focus(ui::SearchBoxName());
    EXPECT_EQ(window().pack.GetText(ui::SearchBoxName()), "");
}

// While the box keeps the focus, the next search typed replaces the last.
TEST_F(SearchTest, ASearchLeavesItsTextSelected) {
    const Text box = ui::SearchBoxName();
    // Only the increase is compared, so selections made while the page was set up do not matter.
    const int before = window().pack.TextSelections(box);
    host->Type(box, Gbk("探险家"));
    host->Key(box, 13);
    EXPECT_EQ(window().pack.TextSelections(box), before + 1);
    Search("Ezreal");  // by the button
    EXPECT_EQ(window().pack.TextSelections(box), before + 2);
    Search("ezreal");  // no result: the text stays, selected, over the full list
    EXPECT_EQ(window().pack.TextSelections(box), before + 3);
    EXPECT_EQ(window().pack.GetText(box), "ezreal");
    // The hint or nothing is no search: nothing to select.
    Search("");
    EXPECT_EQ(window().pack.TextSelections(box), before + 3);
}

TEST_F(SearchTest, LeftEmptyTheBoxShowsTheHintAgain) {
    const Text box = ui::SearchBoxName();
    host->Focus(box);
    window().pack.RaiseFocus(box, pack::kFocusLost);
    EXPECT_EQ(window().pack.GetText(box), Gbk("搜索英雄"));
    EXPECT_EQ(window().pack.TextColour(box), ui::colours::kDim);
    // A search typed stays when the box loses the focus.
    host->Focus(box);
    host->Type(box, Gbk("探险家"));
    window().pack.RaiseFocus(box, pack::kFocusLost);
    EXPECT_EQ(window().pack.GetText(box), Gbk("探险家"));
    EXPECT_EQ(window().pack.TextColour(box), 0xFF8080u);
    // The hint is still no search.
    host->Focus(box);
    window().pack.RaiseFocus(box, pack::kFocusLost);
    host->Click(Gbk("搜索按钮"));
    // A search that found nothing would also leave 129 items; the empty `boxes` is what shows that
    // none was made.
    EXPECT_EQ(Items(), 129);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HeroListTest, WithoutACatalogueThePageSaysSoAndNoClickOpensAnything) {
    host->ChoosePage(ui::TabName(), 2);
    // The notice is itself an item of the grid, so the click below lands on something that is not
    // a hero.
    ASSERT_EQ(Items(), 1);
    EXPECT_EQ(ItemText(1, 1), ui::NoCatalogueText());
    EXPECT_EQ(window().pack.CurrentPage(ui::TabName()), 2);

    host->ClickItem(List(), 1);
    // A hero click would select an item and start the slide; here the panel stays at its start,
    // the timer stays off and no item is selected.
    EXPECT_EQ(PanelLeft(), ui::kPanelStart);
    EXPECT_EQ(window().pack.TimerPeriod(ui::SlideInTimer()), 0);
    EXPECT_EQ(window().selectedHeroItem.load(), 0);

    for (const char* button : {"近战按钮", "女性按钮", "英雄类型按钮", "图片框EX1", "清除所有皮肤"})
        host->Click(Gbk(button));
    host->Type(ui::SearchBoxName(), Gbk("探险家"));
    host->Key(ui::SearchBoxName(), 13);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(Items(), 1);
    EXPECT_EQ(ItemText(1, 1), ui::NoCatalogueText());
    EXPECT_EQ(host->closed, 0);
}

TEST_F(HeroListTest, AGridWithoutACatalogueShowsTheHeroesOnceItOpens) {
    // One job is posted even now, but it leaves the grid empty because no notice is standing
    // there.
    OnHeroCatalogueOpened(window());  // nothing shown yet: nothing to replace
    EXPECT_EQ(host->RunPosted(), 1);
    EXPECT_EQ(Items(), 0);

    host->ChoosePage(ui::TabName(), 2);
    Open(NumberedHeroes(129));
    // Joined at once, so the call has finished when the grid is read: a single item then proves
    // that the change was only posted, and RunPosted makes it.
    std::thread([this] { OnHeroCatalogueOpened(window()); }).join();  // as the downloader's thread would
    EXPECT_EQ(Items(), 1);                                // only on the window thread
    EXPECT_EQ(host->RunPosted(), 1);
    EXPECT_EQ(Items(), 129);
}

TEST(GamePictureTest, PathsFromTheCatalogueStayInTheGameFolder) {
    TempFolder game;
    game.Write("inside.png", "pixels");
    // The picture exists one level above this folder, so an empty result means the climb was
    // refused and not that the file was missing.
    Text folder = game.File("sub");
    std::filesystem::create_directories(platform::NativePath(game.File("sub")));
    const Text outside = "\\..\\inside.png";
    EXPECT_TRUE(ui::ReadGamePicture(folder, outside).empty());
    EXPECT_TRUE(ui::ReadGamePicture(folder, "\\x\\..\\..\\inside.png").empty());
    folder = game.Path();
    // The same file is read once its own folder is the base, which confirms that it was readable
    // all along.
    EXPECT_EQ(ui::ReadGamePicture(folder, "\\inside.png"), Bytes({'p', 'i', 'x', 'e', 'l', 's'}));
    EXPECT_TRUE(ui::ReadGamePicture(folder, "\\missing.png").empty());
    EXPECT_TRUE(ui::ReadGamePicture(folder, "").empty());
    game.Write("a..b.png", "dots");  // dots inside a name are no climb
    EXPECT_EQ(ui::ReadGamePicture(folder, "\\a..b.png"), Bytes({'d', 'o', 't', 's'}));
}

// The window thread reads these: an archive of gigabytes or a folder under a
// picture's name gives no picture instead of a stall.
TEST(GamePictureTest, OnlyRegularFilesUpTo8MiBAreRead) {
    TempFolder game;
    const Text folder = game.Path();
    // The limit itself is allowed: 8 << 20 is 8388608 bytes, and one byte more is refused. The 3
    // GiB size is shifted as a uintmax_t because 3 << 30 does not fit a 32-bit int.
    for (const auto& [name, size] : {std::pair<const char*, std::uintmax_t>{"at-cap.png", 8 << 20},
                                     {"over-cap.png", (8 << 20) + 1},
                                     {"skins.zip", std::uintmax_t{3} << 30}}) {
        // Created empty first, as resize_file works only on a file that exists.
        game.Write(name, "");
        std::filesystem::resize_file(platform::NativePath(game.File(name)), size);  // sparse
    }
    std::filesystem::create_directories(platform::NativePath(game.File("folder.png")));
    EXPECT_EQ(ui::ReadGamePicture(folder, "\\at-cap.png").size(), std::size_t{8} << 20);
    for (const char* refused : {"\\over-cap.png", "\\skins.zip", "\\folder.png"})
        EXPECT_TRUE(ui::ReadGamePicture(folder, refused).empty()) << refused;
}

}  // namespace
}  // namespace herotest
