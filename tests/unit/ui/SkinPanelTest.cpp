/*
 * Tests the panel that slides over the hero page and shows a hero's skins: its movement, its
 * contents, the skin it opens on and its fit. The fixture opens a catalogue of 129 heroes, writes
 * picture files for heroes 1 and 2 only and goes to page 2. A click on a hero fills the panel and
 * starts the slide-in timer; a click on the panel's tab starts the slide-out timer. Tests move the
 * panel by ticking the host, so a slide takes no real time. The last two tests use the base
 * fixture because they open catalogues of their own.
 */
#include "unit/ui/HeroListTestKit.h"

#include "pack/Geometry.h"
#include "ui/ApplyView.h"
#include "ui/Handlers.h"
#include "ui/MainWindow.h"

#include <functional>

namespace herotest {
namespace {

struct SkinPanelTest : HeroBrowserTest {
    void SetUp() override {
        HeroBrowserTest::SetUp();
        std::vector<Hero> heroes = NumberedHeroes(129);
        // The vector counts from 0 and hero records from 1, so this is hero 2.
        heroes[1].skinCount = 4;
        Open(heroes);
        for (int r : {1, 2}) {
            // Writes five files per kind, more than either hero has skins, so a list that ignored
            // the skin count would show extra pictures. Each file's bytes name its hero and skin,
            // as in "preview 2-3", which lets a test tell which file was loaded.
            for (int k = 1; k <= 5; ++k) {
                const std::string tag = std::to_string(r) + "-" + std::to_string(k);
                PutGameFile(heroes[static_cast<std::size_t>(r) - 1].previews[k - 1], "preview " + tag);
                PutGameFile(heroes[static_cast<std::size_t>(r) - 1].thumbnails[k - 1], "thumbnail " + tag);
            }
        }
        host->ChoosePage(ui::TabName(), 2);
    }
    // Ticks the timer until it stops; the lefts after each tick.
    std::vector<int> RunTimer(const Text& timer) {
        std::vector<int> lefts;
        // Tick returns false once the timer is stopped, but the tick that stops it still returns
        // true and adds an entry. The limit makes a slide that never ends fail its test instead of
        // hanging it.
        while (host->Tick(timer)) {
            lefts.push_back(PanelLeft());
            if (lefts.size() > 1000) break;
        }
        return lefts;
    }
    Bytes Preview() {
        pack::PictureRef p = window().pack.GetPicture(ui::PreviewName());
        // A missing picture and one without bytes both come back as empty Bytes.
        return p ? p->encoded : Bytes();
    }
    std::vector<Bytes> Thumbnails() {
        std::vector<Bytes> pictures;
        for (int k = 1; k <= window().pack.ListItemCount(ui::SkinListName()); ++k) {
            // Element 1 of a skin item is the thumbnail; element 2 is the badge.
            pack::PictureRef p = window().pack.ListGetItemImage(ui::SkinListName(), k, 1);
            pictures.push_back(p ? p->encoded : Bytes());
        }
        return pictures;
    }
};

// n steps of 16 from `from`, each left after its tick.
std::vector<int> Steps(int from, int step, int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(from + step * i);
    return v;
}

TEST_F(SkinPanelTest, SlidesIn58StepsOut54AndIn54Again) {
    EXPECT_EQ(PanelLeft(), ui::kPanelStart);
    host->ClickItem(List(), 2);
    EXPECT_EQ(window().pack.TimerPeriod(ui::SlideInTimer()), ui::kSlidePeriodMs);
    // 1100 - 58 * 16 = 172. The tick that reaches 172 also stops the timer, so no value is
    // repeated at the end.
    EXPECT_EQ(RunTimer(ui::SlideInTimer()), Steps(1100, -16, 58));
    EXPECT_EQ(PanelLeft(), 172);

    host->Click(Gbk("图片框EX1"));
    EXPECT_EQ(window().pack.TimerPeriod(ui::SlideOutTimer()), ui::kSlidePeriodMs);
    // 172 + 54 * 16 = 1036, short of the starting 1100, which is why the next slide in needs 54
    // steps and not 58.
    std::vector<int> out = Steps(172, 16, 54);
    out.push_back(1036);  // the stopping tick moves nothing
    EXPECT_EQ(RunTimer(ui::SlideOutTimer()), out);
    EXPECT_EQ(window().pack.FocusedName(), List());

    host->ClickItem(List(), 1);
    EXPECT_EQ(RunTimer(ui::SlideInTimer()), Steps(1036, -16, 54));
    EXPECT_EQ(PanelLeft(), 172);
}

TEST_F(SkinPanelTest, FiltersWorkWhileThePanelMovesAndStopWhenItIsIn) {
    host->ClickItem(List(), 2);
    // Ten ticks leave the panel at 1100 - 160 = 940, still on its way in.
    for (int i = 0; i < 10; ++i) host->Tick(ui::SlideInTimer());
    host->Click(Gbk("近战按钮"));
    EXPECT_EQ(window().pack.ListElementCount(List()), 3);
    RunTimer(ui::SlideInTimer());
    host->Click(Gbk("英雄类型按钮"));
    host->Click(Gbk("远程按钮"));
    // The filtered grid above has 3 elements per item and the full one has 4. Four elements and
    // 129 items here mean that the last click, made with the panel in, filtered nothing.
    EXPECT_EQ(window().pack.ListElementCount(List()), 4);
    EXPECT_EQ(Items(), 129);
}

TEST_F(SkinPanelTest, AHeroClickFillsThePanelWithItsSkins) {
    host->ClickItem(List(), 2);
    EXPECT_EQ(window().pack.ListSelectedItem(List()), 2);
    EXPECT_EQ(window().selectedHeroItem.load(), 2);
    EXPECT_EQ(window().pack.GetText(Gbk("标签EX1")), Gbk("英雄2"));
    EXPECT_EQ(Preview(), B("preview 2-1"));
    EXPECT_EQ(Thumbnails(),
              (std::vector<Bytes>{B("thumbnail 2-1"), B("thumbnail 2-2"), B("thumbnail 2-3"), B("thumbnail 2-4")}));
    EXPECT_EQ(window().skinImages.Count(), 4);
    ASSERT_EQ(window().pack.ListElementCount(ui::SkinListName()), 2);  // the thumbnail and the badge

    // A hero without pictures on disk still gets its items, drawing nothing.
    host->ClickItem(List(), 3);
    // Hero 3 has two skins and no files. Its two empty entries also show that nothing of hero 2
    // stays behind.
    EXPECT_EQ(Thumbnails(), (std::vector<Bytes>{Bytes(), Bytes()}));
    EXPECT_TRUE(Preview().empty());
    EXPECT_EQ(window().pack.GetText(Gbk("标签EX1")), Gbk("英雄3"));
}

TEST_F(SkinPanelTest, SkinThreeShowsField16AndAnotherHeroOpensOnItsOwnSkin) {
    host->ClickItem(List(), 2);
    host->ClickItem(ui::SkinListName(), 3);
    EXPECT_EQ(Preview(), B("preview 2-3"));
    EXPECT_EQ(window().selectedSkin.load(), 3);
    EXPECT_EQ(window().pack.ListSelectedItem(ui::SkinListName()), 3);

    // The choice of skin 3 must not carry over: the new hero opens on its own first skin.
    host->ClickItem(List(), 1);
    EXPECT_EQ(Preview(), B("preview 1-1"));
    EXPECT_EQ(window().selectedSkin.load(), 1);
    EXPECT_EQ(window().pack.ListSelectedItem(ui::SkinListName()), 1);
    EXPECT_EQ(window().selectedHeroItem.load(), 1);
}

// A hero opens on its applied skin (field 24) when it has that skin, else on
// its first: highlighted, chosen, and the preview is that skin's. The applied
// skin alone carries the badge; the restore button is offered for any mark.
TEST_F(SkinPanelTest, AHeroOpensOnItsAppliedSkin) {
    // A mark of 5 on hero 2, which has four skins, opens on skin 1 with no badge, yet the restore
    // button shows because 5 >= 1. A mark of -2 also opens on skin 1, but hides the button.
    const struct {
        int record;
        std::int64_t applied;
        int skinCount;  // -1: as built (hero 1 two skins, hero 2 four)
        int opensOn;
        const char* preview;
    } rows[] = {
        {2, 3, -1, 3, "preview 2-3"}, {2, 4, -1, 4, "preview 2-4"},  {2, 0, -1, 1, "preview 2-1"},
        {2, 5, -1, 1, "preview 2-1"}, {2, -2, -1, 1, "preview 2-1"}, {1, 2, -1, 2, "preview 1-2"},
        {1, 3, -1, 1, "preview 1-1"}, {1, 1, 0, 0, "preview 1-1"},  // no skins: nothing to choose
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.record) + " applied " + std::to_string(row.applied));
        // Writes straight into the open catalogue, so the click below has to read the record
        // afresh. The changes stay for later rows, which is why the row that takes away hero 1's
        // skins comes last.
        window().heroes.Use([&row](HeroCursor& c) {
            // The cursor must stand on the record before its fields are written.
            c.GoTo(row.record);
            c.WriteField(HeroRecord::appliedSkin, FieldValue::OfInteger(static_cast<std::int32_t>(row.applied)));
            if (row.skinCount >= 0) c.WriteField(HeroRecord::skinCount, FieldValue::OfInteger(row.skinCount));
        });
        host->ClickItem(ui::SkinListName(), 2);  // a choice on the hero shown before
        host->ClickItem(List(), row.record);
        EXPECT_EQ(window().selectedSkin.load(), row.opensOn);
        EXPECT_EQ(window().pack.ListSelectedItem(ui::SkinListName()), row.opensOn);
        EXPECT_EQ(Preview(), B(row.preview));
        const Text skins = ui::SkinListName();
        // Element 2 holds the badge, so it must be null on each item but the applied one.
        for (int k = 1; k <= window().pack.ListItemCount(skins); ++k)
            EXPECT_EQ(window().pack.ListGetItemImage(skins, k, 2) != nullptr, k == row.applied) << k;
        EXPECT_EQ(window().pack.Visible(ui::RestoreButtonName()), row.applied >= 1);
    }
}

TEST_F(SkinPanelTest, APreviewAfterTheGridWasRebuiltStaysWithTheShownHero) {
    host->ClickItem(List(), 2);
    RunTimer(ui::SlideInTimer());
    // The text matches heroes 9 and 90 to 99, so item 1 is hero 9 and item 2 is hero 90.
    host->Type(ui::SearchBoxName(), Gbk("英雄9"));
    host->Click(Gbk("搜索按钮"));  // item 2 is now hero 90
    ASSERT_EQ(ItemText(2, 3), "90");
    // The preview must follow the record remembered at the hero click. Looking up grid item 2
    // again would give hero 90.
    host->ClickItem(ui::SkinListName(), 4);
    EXPECT_EQ(Preview(), B("preview 2-4"));
    EXPECT_EQ(ui::SelectedHeroRecord(window()), 2);
}

// A click while the panel is in, or while it slides out, must leave a panel
// that the tab can slide out again.
TEST_F(SkinPanelTest, HeroClicksDuringOrAfterASlideNeverStrandThePanel) {
    host->ClickItem(List(), 1);
    RunTimer(ui::SlideInTimer());
    host->ClickItem(List(), 2);
    // The panel is already in, so the single tick moves nothing and stops the timer.
    EXPECT_EQ(RunTimer(ui::SlideInTimer()), std::vector<int>{172});

    host->Click(Gbk("图片框EX1"));
    for (int i = 0; i < 20; ++i) host->Tick(ui::SlideOutTimer());
    EXPECT_EQ(PanelLeft(), 172 + 20 * 16);
    host->ClickItem(List(), 1);
    // The hero click must stop the slide out; with both timers running, each would undo the
    // other's steps.
    EXPECT_EQ(window().pack.TimerPeriod(ui::SlideOutTimer()), 0);
    EXPECT_EQ(RunTimer(ui::SlideInTimer()).back(), 172);

    host->Click(Gbk("图片框EX1"));
    EXPECT_EQ(RunTimer(ui::SlideOutTimer()).back(), 1036);
}

// A hero's five skins: every thumbnail whole inside the list, with no scroll
// bar to find, and the list clear of the buttons below it; the apply button
// beside the restore button leaves it room, on the panel's backdrop.
TEST_F(HeroBrowserTest, FiveSkinsShowWholeAboveTheApplyButton) {
    std::vector<Hero> heroes = NumberedHeroes(129);
    heroes[0].skinCount = 5;
    Open(heroes);
    host->ChoosePage(ui::TabName(), 2);
    host->ClickItem(List(), 1);
    ASSERT_EQ(window().pack.ListItemCount(ui::SkinListName()), 5);
    window().pack.Read([](const pack::Component& root) {
        const pack::Component* list = nullptr;
        const pack::Component* apply = nullptr;
        const pack::Component* restore = nullptr;
        const pack::Component* backdrop = nullptr;
        std::function<void(const pack::Component&)> find = [&](const pack::Component& c) {
            if (c.name == ui::SkinListName()) list = &c;
            if (c.name == ui::ApplyButtonName()) apply = &c;
            if (c.name == ui::RestoreButtonName()) restore = &c;
            if (c.name == Gbk("图片框EX3")) backdrop = &c;
            for (const pack::Component* child : c.children) find(*child);
        };
        find(root);
        // All four must be found before any is read through its pointer.
        ASSERT_TRUE(list && apply && restore && backdrop);
        EXPECT_LE(list->top + list->height, apply->top);
        EXPECT_LE(list->top + list->height, restore->top);
        EXPECT_EQ(apply->top, restore->top);
        // The apply button has two places, one when alone and one beside the restore button. In
        // the paired place it must end at or before the restore button's left edge.
        EXPECT_LE(ui::kApplyPairedLeft + apply->width, restore->left);
        // Both places of the apply button are checked against the backdrop, whichever one it has
        // now.
        const std::pair<int, int> spans[] = {
            {ui::kApplyAloneLeft, apply->width}, {ui::kApplyPairedLeft, apply->width}, {restore->left, restore->width}};
        for (const auto& [left, width] : spans) {
            EXPECT_GE(left, backdrop->left);
            EXPECT_LE(left + width, backdrop->left + backdrop->width);
        }
        // Worked out from the list as filled by the click, so it reflects five real items.
        const pack::ListGrid grid = pack::GridOf(*list);
        EXPECT_FALSE(grid.HasScrollBar());
        const pack::Rect inside = {0, 0, list->width, list->height};
        for (int item = 1; item <= 5; ++item) {
            const pack::Rect cell = pack::CellRect(grid, item);
            // Contains takes a point, so the far corner is the cell's last pixel: a cell at 0 with
            // width 60 covers 0 to 59.
            EXPECT_TRUE(inside.Contains({cell.left, cell.top}) &&
                        inside.Contains({cell.left + cell.width - 1, cell.top + cell.height - 1}))
                << "skin " << item;
        }
    });
}

TEST_F(HeroBrowserTest, SkinCountsAreTruncatedAndLimitedToFive) {
    struct Case {
        FieldKind kind;
        double count;
        int skins;
    };
    // The count is stored in different field kinds and must give the same rule: 2.9 is cut to 2,
    // -1 becomes 0 and 7 is held at 5.
    const Case cases[] = {{FieldKind::Double, 2.9, 2},
                          {FieldKind::Double, -1, 0},
                          {FieldKind::Integer, 0, 0},
                          {FieldKind::Byte, 5, 5},
                          {FieldKind::Integer, 7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Closes the catalogue of the case before, as each case opens one with its own field kind.
        window().heroes.Close();
        HeroCatalogueDescription description;
        description.skinCountKind = c.kind;
        description.heroes = NumberedHeroes(129);
        description.heroes[0].skinCount = c.count;
        Open(description);
        // Writes all five thumbnails whatever the count, so the number shown depends on the count
        // alone.
        for (int k = 1; k <= 5; ++k) PutGameFile(description.heroes[0].thumbnails[k - 1], "t" + std::to_string(k));
        PutGameFile(description.heroes[0].previews[0], "first");
        // Fills the grid from the newly opened catalogue, so the click below lands on this case's
        // hero 1.
        BuildFullHeroList(window());
        host->ClickItem(List(), 1);
        ASSERT_EQ(window().pack.ListItemCount(ui::SkinListName()), c.skins);
        for (int k = 1; k <= c.skins; ++k) {
            pack::PictureRef p = window().pack.ListGetItemImage(ui::SkinListName(), k, 1);
            ASSERT_TRUE(p);
            EXPECT_EQ(p->encoded, B("t" + std::to_string(k)));  // fields 19 to 23
        }
        // The first preview is expected in every case, even with no skins to list.
        pack::PictureRef preview = window().pack.GetPicture(ui::PreviewName());
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->encoded, B("first"));
    }
}

}  // namespace
}  // namespace herotest
