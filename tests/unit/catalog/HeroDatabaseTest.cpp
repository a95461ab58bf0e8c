/*
 * Checks the hero database against catalogues written to a temporary folder, from the lists and
 * searches it builds to the applied-skin marks it writes back. Most tests build a description with
 * HeroCatalogue, change a few stored values, write and open the file, then compare results with
 * texts that carry their record and field number. Field numbers count from 1, while the
 * description's vectors count from 0, so d.records[r][23] is field 24 of record r + 1. Calls to
 * db.Use move the shared cursor directly, either to disturb it before a call or to inspect what a
 * call wrote.
 */
#include <thread>

#include "CatalogueTestKit.h"

using namespace catalogtest;

namespace {

class HeroDatabaseTest : public ::testing::Test {
protected:
    // Writes the catalogue and opens it with the same password; a failed write skips the open and
    // also gives false. The file name is fixed, so a second call in one test would write to the
    // same path.
    bool Open(const CatalogueDescription& d, const Text& password = "205179") {
        path = folder.File("sj.edb");
        return WriteCatalogueFile(path, BuildCatalogue(d, password)) && db.Open(path, password);
    }
    // Declared before db and therefore destroyed after it, so the database object is gone when the
    // folder is deleted.
    TempFolder folder;
    Text path;
    HeroDatabase db;
};

TEST_F(HeroDatabaseTest, FullListWalks129StepsWhateverTheRecordCount) {
    HeroFixture fixture;
    // One record fewer than the walk has steps, so the last step has no record of its own.
    fixture.records = 128;
    ASSERT_TRUE(Open(HeroCatalogue(fixture)));
    const std::vector<HeroListEntry> list = db.BuildFullHeroList();
    ASSERT_EQ(list.size(), 129u);
    EXPECT_EQ(list[0].recordNumber, 1);
    EXPECT_EQ(list[0].name, Gbk("英雄1-1"));
    EXPECT_EQ(list[0].iconKey, Gbk("英雄1-2"));
    EXPECT_EQ(list[127].recordNumber, 128);
    EXPECT_EQ(list[128].recordNumber, 128);  // the last record once more for the missing one
    EXPECT_EQ(list[128].name, Gbk("英雄128-1"));
}

TEST_F(HeroDatabaseTest, WalksStopAtTheirFixedCounts) {
    HeroFixture fixture;
    fixture.records = 200;
    ASSERT_TRUE(Open(HeroCatalogue(fixture)));
    EXPECT_EQ(db.BuildFullHeroList().back().recordNumber, 129);
    // Every name in field 1 ends in -1, so this accepts each record visited and the last one found
    // marks the search's limit.
    const auto found = db.SearchHeroes([](const Text& name) { return FindText(name, "-1") > 0; });
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back().recordNumber, 126);  // records 127 to 200 are never searched
    EXPECT_TRUE(db.SearchHeroes([](const Text& name) { return name == Gbk("英雄150-1"); }).empty());
    for (const auto& entry : db.BuildCategoryList(HeroRecord::firstCategoryFlag)) EXPECT_LE(entry.recordNumber, 129);

    // Marks records on both sides of the limit: 1 and 129 are the ends of the walk, 130 and 200
    // lie past it.
    for (int r : {1, 129, 130, 200})
        db.Use([r](HeroCursor& c) {
            c.GoTo(r);
            c.WriteField(24, FieldValue::OfInteger(4));
        });
    // Answers 0 for every name, so each record the walk reaches loses its mark of 4.
    db.SetAppliedSkins([](const Text&) { return 0; });
    db.Use([](HeroCursor& c) {
        for (int r : {1, 129}) {
            c.GoTo(r);
            EXPECT_EQ(c.ReadInteger(24), 0) << r;
        }
        for (int r : {130, 200}) {
            c.GoTo(r);
            EXPECT_EQ(c.ReadInteger(24), 4) << r;  // beyond the walk: left as it was
        }
    });
}

TEST_F(HeroDatabaseTest, CategoryListTakesHeroesWhoseFlagIsOne) {
    HeroFixture fixture;
    // Doubles keep the small fractions below, which an integer kind could not hold.
    fixture.flagKind = FieldKind::Double;
    CatalogueDescription d = HeroCatalogue(fixture);
    // Values 5e-8 away from one on either side are taken, while 0.9999998, which is 2e-7 away, is
    // not; the tolerance lies between the two.
    const double flags[] = {1.0, 1.00000005, 0.9999998, 2.0, 0.0, 0.99999995};
    for (std::size_t r = 0; r < 6; ++r) d.records[r][24] = FieldValue::OfDouble(flags[r]);
    // The fixture's alternating flags would otherwise list further heroes, such as record 8, whose
    // field 25 is (8 + 25) % 2 = 1.
    for (std::size_t r = 6; r < d.records.size(); ++r) d.records[r][24] = FieldValue::OfDouble(0);
    ASSERT_TRUE(Open(d));
    std::vector<int> listed;
    for (const auto& entry : db.BuildCategoryList(25)) listed.push_back(entry.recordNumber);
    EXPECT_EQ(listed, (std::vector<int>{1, 2, 6}));
}

// Stores the same five values under four field kinds, each in its own file with its own database,
// because the kind decides what is left of a fraction.
TEST_F(HeroDatabaseTest, AppliedSkinCountsFromJustBelowOne) {
    for (FieldKind kind : {FieldKind::Double, FieldKind::Float, FieldKind::Byte, FieldKind::Long}) {
        HeroFixture fixture;
        fixture.appliedKind = kind;
        CatalogueDescription d = HeroCatalogue(fixture);
        const double values[] = {0.99999995, 0.9999998, 3, 0, -1};
        for (std::size_t r = 0; r < 5; ++r) d.records[r][23] = FieldValue::OfDouble(values[r]);
        HeroDatabase database;
        const Text file = folder.File("applied" + std::to_string(static_cast<int>(kind)) + ".edb");
        ASSERT_TRUE(WriteCatalogueFile(file, BuildCatalogue(d, "")));
        ASSERT_TRUE(database.Open(file, ""));
        const auto list = database.BuildFullHeroList();
        const bool real = kind == FieldKind::Double;
        // Stored as a double the tolerance shows; a float rounds 0.99999995 to 1;
        // integer kinds truncate both to 0.
        EXPECT_EQ(list[0].applied, real || kind == FieldKind::Float) << static_cast<int>(kind);
        EXPECT_FALSE(list[1].applied) << static_cast<int>(kind);
        // The field holds a skin's number, so 3 counts as applied just as 1 does.
        EXPECT_TRUE(list[2].applied);
        EXPECT_FALSE(list[3].applied);
        EXPECT_FALSE(list[4].applied);
    }
}

TEST_F(HeroDatabaseTest, SkinCountIsReadAsAnIntegerAndLimitedToFive) {
    struct Case {
        FieldKind kind;
        FieldValue stored;
        int skins;
    };
    // The fraction of 2.9 is dropped, -1 becomes 0 and 9 is cut to 5. The long 2^32 + 3 gives 3,
    // its low 32 bits, and a text gives 0 even when it spells a number.
    const Case cases[] = {
        {FieldKind::Double, FieldValue::OfDouble(2.9), 2}, {FieldKind::Integer, FieldValue::OfInteger(-1), 0},
        {FieldKind::Integer, FieldValue::OfInteger(0), 0}, {FieldKind::Byte, FieldValue::OfInteger(5), 5},
        {FieldKind::Short, FieldValue::OfInteger(9), 5},   {FieldKind::Long, FieldValue::OfLong((1LL << 32) + 3), 3},
        {FieldKind::Text, FieldValue::OfText("4"), 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        HeroFixture fixture;
        fixture.skinCountKind = c.kind;
        fixture.records = 3;
        CatalogueDescription d = HeroCatalogue(fixture);
        // Field 3 of record 2, the record that ShowHeroSkins(2) reads below.
        d.records[1][2] = c.stored;
        HeroDatabase database;
        const Text file = folder.File("skins" + std::to_string(n++) + ".edb");
        ASSERT_TRUE(WriteCatalogueFile(file, BuildCatalogue(d, "")));
        ASSERT_TRUE(database.Open(file, ""));
        const HeroSkins skins = database.ShowHeroSkins(2);
        // n has already been advanced for the file name, so a failure shows the case's number
        // counted from 1.
        EXPECT_EQ(skins.skinCount, c.skins) << n;
        ASSERT_EQ(skins.thumbnails.size(), static_cast<std::size_t>(c.skins));
        // Thumbnails of skins 1 to 5 are fields 19 to 23. A sixth would be field 24, the applied
        // mark, which is why the count must stay within five.
        for (int k = 1; k <= c.skins; ++k)
            EXPECT_EQ(skins.thumbnails[static_cast<std::size_t>(k) - 1], Gbk("英雄2-") + std::to_string(18 + k));
        // The first preview and the name are expected even in the cases with no skins.
        EXPECT_EQ(skins.firstPreview, Gbk("英雄2-14"));
        EXPECT_EQ(skins.name, Gbk("英雄2-1"));
    }
}

TEST_F(HeroDatabaseTest, ApplyReadsTheHerosOwnRecordAndMarksFollowNames) {
    HeroFixture fixture;
    fixture.appliedKind = FieldKind::Float;
    ASSERT_TRUE(Open(HeroCatalogue(fixture)));
    db.Use([](HeroCursor& c) { c.GoTo(50); });  // wherever another use left the cursor
    // For skin 3 the share link is field 3 + 3 = 6 and the preview field 13 + 3 = 16.
    const SkinToApply applied = db.ReadSkinToApply(7, 3);
    EXPECT_EQ(applied.shareLink, Gbk("英雄7-6"));
    EXPECT_EQ(applied.heroName, Gbk("英雄7-1"));
    EXPECT_EQ(db.PreviewSkin(7, 3), Gbk("英雄7-16"));
    EXPECT_EQ(db.HeroName(7), Gbk("英雄7-1"));
    EXPECT_EQ(db.FindHero(Gbk("英雄7-1")), 7);
    // The whole name must match; the beginning of one finds nothing, reported as 0.
    EXPECT_EQ(db.FindHero(Gbk("英雄7")), 0);
    db.Use([](HeroCursor& c) {
        c.GoTo(9);
        c.WriteField(24, FieldValue::OfDouble(1e30));  // no skin's number: rewritten
    });
    db.SetAppliedSkins([](const Text& name) { return name == Gbk("英雄7-1") ? 3 : 0; });
    db.Use([](HeroCursor& c) {
        c.GoTo(7);
        // The callback gives an integer, yet the stored field keeps the float kind of its column.
        EXPECT_EQ(c.ReadField(24).kind, ValueKind::Float);
        EXPECT_EQ(c.ReadNumber(24), 3.0);
        c.GoTo(6);
        EXPECT_EQ(c.ReadNumber(24), 0.0);
    });
    // List index 6 is record 7, the one marked; index 8 is record 9, whose 1e30 was replaced by 0.
    EXPECT_TRUE(db.BuildFullHeroList()[6].applied);
    EXPECT_FALSE(db.BuildFullHeroList()[8].applied);
    // No sixth skin: its fields would be another skin's thumbnail and appliedSkin.
    EXPECT_EQ(db.ReadSkinToApply(7, 6).shareLink, "");
    EXPECT_EQ(db.PreviewSkin(7, 6), "");
    db.SetAppliedSkins([](const Text&) { return 0; });
    for (const auto& entry : db.BuildFullHeroList()) EXPECT_FALSE(entry.applied) << entry.recordNumber;
}

TEST_F(HeroDatabaseTest, AdBlockComesFromRecordOne) {
    ASSERT_TRUE(Open(HeroCatalogue(HeroFixture())));
    // Leaves the cursor far from record 1, so the load must move it there itself.
    db.Use([](HeroCursor& c) { c.GoTo(90); });
    const std::vector<Text> ads = db.LoadAdBlock();
    // Fields 35 to 58 make 24 texts.
    ASSERT_EQ(ads.size(), 24u);
    EXPECT_EQ(ads.front(), Gbk("英雄1-35"));
    EXPECT_EQ(ads.back(), Gbk("英雄1-58"));
    EXPECT_EQ(HeroRecord::AdText(1), 35);
    EXPECT_EQ(HeroRecord::AdTextAddress(8), 50);
    EXPECT_EQ(HeroRecord::AdBannerPicture(4), 58);
}

// db is never opened here. The callbacks would accept or mark any hero, so the empty results come
// from the closed state.
TEST_F(HeroDatabaseTest, AClosedCatalogueGivesNothingAndWritesNothing) {
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(db.BuildFullHeroList().empty());
    EXPECT_TRUE(db.BuildCategoryList(25).empty());
    EXPECT_TRUE(db.SearchHeroes([](const Text&) { return true; }).empty());
    EXPECT_EQ(db.ShowHeroSkins(1).skinCount, 0);
    EXPECT_EQ(db.ReadSkinToApply(1, 1).heroName, "");
    EXPECT_TRUE(db.LoadAdBlock().empty());
    db.SetAppliedSkins([](const Text&) { return 1; });
    EXPECT_EQ(db.HeroName(1), "");
    EXPECT_EQ(db.FindHero(""), 0);
}

// Fields of unexpected kinds read as empty texts and zeros.
TEST_F(HeroDatabaseTest, FieldsOfAnotherKindReadAsEmpty) {
    // Three fields and one record, far short of the 58 fields that the hero calls expect; the
    // share link of skin 2, field 5, does not exist either.
    CatalogueDescription d;
    d.fields = {Field("name", FieldKind::Integer), Field("icon", FieldKind::Logical),
                Field("count", FieldKind::Text, -1, 4)};
    d.records = {{FieldValue::OfInteger(5), FieldValue::OfLogical(true), FieldValue::OfText("3")}};
    ASSERT_TRUE(Open(d));
    const auto list = db.BuildFullHeroList();
    ASSERT_EQ(list.size(), 129u);
    EXPECT_EQ(list[0].name, "");
    EXPECT_FALSE(list[0].applied);  // field 24 does not exist
    EXPECT_EQ(db.ShowHeroSkins(1).skinCount, 0);
    EXPECT_EQ(db.ReadSkinToApply(1, 2).shareLink, "");
}

// The apply worker and the window thread share the cursor: each use must
// still read and write the record that it moved to.
TEST_F(HeroDatabaseTest, UsesOnTwoThreadsKeepToTheirOwnRecords) {
    // The worker goes up to record 2 + 99 = 101, so the fixture's default count must be at least
    // that.
    ASSERT_TRUE(Open(HeroCatalogue(HeroFixture())));
    std::thread worker([this] {
        for (int i = 0; i < 200; ++i) {
            const int record = 2 + i % 100;
            // At i = 7 this reads record 9 and skin 3, whose share link is field 3 + 3 = 6, the
            // same as 4 + 7 % 5 below.
            const SkinToApply applied = db.ReadSkinToApply(record, 1 + i % 5);
            EXPECT_EQ(applied.heroName, Gbk("英雄") + std::to_string(record) + "-1");
            EXPECT_EQ(applied.shareLink, Gbk("英雄") + std::to_string(record) + "-" + std::to_string(4 + i % 5));
            const Text name = applied.heroName;
            // Runs at i = 0, 20 and so on to 180. Each call marks one hero with 2 and clears the
            // others in the walk, so only the last mark remains.
            if (i % 20 == 0) db.SetAppliedSkins([&name](const Text& hero) { return hero == name ? 2 : 0; });
        }
    });
    for (int i = 0; i < 20; ++i) {
        const auto list = db.BuildFullHeroList();
        // A cursor moved by the worker between an entry's move and its read would pair a record
        // number with another hero's name.
        for (std::size_t k = 0; k < list.size(); ++k)
            EXPECT_EQ(list[k].name, Gbk("英雄") + std::to_string(list[k].recordNumber) + "-1");
        EXPECT_EQ(db.LoadAdBlock().front(), Gbk("英雄1-35"));
    }
    // The marks are final only after the join, and the thread uses this test's db, so it must end
    // before the test does.
    worker.join();
    db.Use([](HeroCursor& c) {
        c.GoTo(1);
        EXPECT_EQ(c.ReadInteger(24), 0);  // record 1 was never marked
        // The last marking was at i = 180, so this is record 2 + 80 = 82.
        c.GoTo(2 + 180 % 100);
        EXPECT_EQ(c.ReadInteger(24), 2);  // the last one marked
    });
}

}  // namespace
