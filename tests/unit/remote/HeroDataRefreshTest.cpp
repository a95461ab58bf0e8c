#include <gtest/gtest.h>

#include "catalog/HeroDatabase.h"
#include "platform/IniFile.h"
#include "remote/HeroDataRefresh.h"
#include "support/TempFolder.h"
#include "unit/ui/HeroListTestKit.h"

namespace {

struct HeroDataRefreshTest : ::testing::Test {
    TempFolder program;
    void SetUp() override { TheHeroDatabase().Close(); }
    void TearDown() override { TheHeroDatabase().Close(); }
    void WriteCatalogue(const Text& password) {
        herotest::HeroCatalogueDescription description;
        description.heroes = herotest::NumberedHeroes(3);
        ASSERT_TRUE(WriteCatalogueFile(program.File("sj.edb"), herotest::BuildHeroCatalogue(description, password)));
    }
};

TEST_F(HeroDataRefreshTest, StoredVersionDecidesWhetherTheCatalogueIsCurrent) {
    struct Case {
        const char* stored;  // nullptr: no x.ini
        std::int32_t published;
        bool stale;
    };
    const Case cases[] = {{nullptr, 0, false}, {nullptr, 3, true}, {"5", 3, false},
                          {"3", 3, false},     {"x", 1, true},     {"-2", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "none") + " vs " + std::to_string(c.published));
        TempFolder folder;
        if (c.stored) {
            ASSERT_TRUE(platform::WriteIniText(folder.File("x.ini"), "gg", "g", c.stored));
        }
        EXPECT_EQ(HeroDataIsStale(folder.Path(), c.published), c.stale);
    }
}

TEST_F(HeroDataRefreshTest, TheLocalBranchOpensAnEncipheredCatalogueWithThePasswordOfTheSettings) {
    EXPECT_FALSE(OpenLocalHeroData(program.Path()));  // absent
    EXPECT_FALSE(TheHeroDatabase().IsOpen());

    WriteCatalogue("205179");
    ASSERT_TRUE(OpenLocalHeroData(program.Path()));
    EXPECT_EQ(TheHeroDatabase().HeroName(2), Gbk("英雄2"));
    EXPECT_TRUE(OpenLocalHeroData(program.Path()));  // once per run; stays open
}

TEST_F(HeroDataRefreshTest, ACatalogueThatDoesNotOpenLeavesItClosed) {
    WriteCatalogue("other");
    EXPECT_FALSE(OpenLocalHeroData(program.Path()));
    EXPECT_FALSE(TheHeroDatabase().IsOpen());

    // A password of the settings opens it.
    ASSERT_TRUE(platform::WriteIniText(program.File("x.ini"), "settings", "cataloguePassword", "other"));
    EXPECT_TRUE(OpenLocalHeroData(program.Path()));

    TheHeroDatabase().Close();
    program.Write("sj.edb", "not a catalogue at all");
    EXPECT_FALSE(OpenLocalHeroData(program.Path()));
}

}  // namespace
