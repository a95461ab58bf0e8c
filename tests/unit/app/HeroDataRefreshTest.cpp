/*
 * Checks when a stored catalogue version counts as stale, how the catalogue file is opened with
 * the password from the settings, and how one start ends when a newer catalogue is published on a
 * loopback server. The first fixture works on a folder and a database of its own, while the second
 * drives the refresh object of the running process. A test there lays out files and server routes,
 * runs the refresh, then compares the report with the open database, the first slot, the boxes,
 * x.ini and the file on disk. Rows of one table share process and server, so each row has to reset
 * them first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/HeroDatabase.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedFile.h"
#include "remote/HeroDataRefresh.h"
#include "support/HeroCatalogue.h"
#include "support/TempFolder.h"
#include "unit/app/RemoteTestKit.h"

namespace {

struct HeroDataRefreshTest : ::testing::Test {
    TempFolder program;
    HeroDatabase database;
    // The local branch with the catalogue password of `folder`'s own x.ini.
    bool OpenLocalHeroData(const Text& folder) {
        // The leading :: is needed because this member hides the free function of the same name.
        // The settings are read again on each call, so a password written to x.ini between two
        // calls takes effect at the second.
        return ::OpenLocalHeroData(database, folder, LoadSettings(folder + "\\x.ini").cataloguePassword);
    }
    // The ASSERT_TRUE inside forces a void return type. When it fails it leaves only this helper,
    // and the calling test goes on.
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
    // A missing x.ini and the unreadable text "x" both count as version 0, and stale means
    // published above stored: 3 against 0 is stale, 3 against 3 is not, 3 against 5 is not, and 0
    // against -2 is.
    const Case cases[] = {{nullptr, 0, false}, {nullptr, 3, true}, {"5", 3, false},
                          {"3", 3, false},     {"x", 1, true},     {"-2", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "none") + " vs " + std::to_string(c.published));
        // A new folder for each row, so that no row reads the x.ini of the one before.
        TempFolder folder;
        if (c.stored) {
            ASSERT_TRUE(platform::WriteIniText(folder.File("x.ini"), "gg", "g", c.stored));
        }
        EXPECT_EQ(HeroDataIsStale(folder.Path(), c.published), c.stale);
    }
}

TEST_F(HeroDataRefreshTest, TheLocalBranchOpensAnEncipheredCatalogueWithThePasswordOfTheSettings) {
    EXPECT_FALSE(OpenLocalHeroData(program.Path()));  // absent
    EXPECT_FALSE(database.IsOpen());

    WriteCatalogue("205179");
    // Stops the test on failure, because reading a hero's name below needs the open database.
    ASSERT_TRUE(OpenLocalHeroData(program.Path()));
    EXPECT_EQ(database.HeroName(2), Gbk("英雄2"));
    EXPECT_TRUE(OpenLocalHeroData(program.Path()));  // once per run; stays open
}

TEST_F(HeroDataRefreshTest, ACatalogueThatDoesNotOpenLeavesItClosed) {
    // Enciphered with a password other than the one used when there is no x.ini: the file is
    // whole, yet opening fails and must not leave the database half open.
    WriteCatalogue("other");
    EXPECT_FALSE(OpenLocalHeroData(program.Path()));
    EXPECT_FALSE(database.IsOpen());

    // A password of the settings opens it.
    ASSERT_TRUE(platform::WriteIniText(program.File("x.ini"), "settings", "cataloguePassword", "other"));
    EXPECT_TRUE(OpenLocalHeroData(program.Path()));

    // Closed first, because a call on an already open database succeeds, as the test above shows,
    // and the damaged file would go unnoticed.
    database.Close();
    program.Write("sj.edb", "not a catalogue at all");
    EXPECT_FALSE(OpenLocalHeroData(program.Path()));
}

}  // namespace

// ---- The outcomes of one start, against the loopback server ----

namespace {

using remotetest::AdCatalogue;
using remotetest::AdFields;
using remotetest::AsString;

// A share page as the cloud service writes it, naming `shareName`.
std::string SharePageFor(const std::string& shareName) {
    // The first literal ends with an opening quote and the second begins with the closing one, so
    // sj.edb gives "share_name":"sj.edb","file_id":"f1". The name is not escaped and must hold no
    // quotes itself.
    return R"(<script>window.APPID = 30013;var data = {"share_key":"sk","pdir_key":"pd","share_name":")" + shareName +
           R"(","file_id":"f1"};</script>)";
}

// The two catalogues differ in the tag of their fields, so the first slot tells which one the
// window shows: "old链接1" or "new链接1".
struct RefreshOutcomeTest : remotetest::StartUpTest {
    const Bytes oldCatalogue = AdCatalogue(AdFields("old"));
    const Bytes newCatalogue = AdCatalogue(AdFields("new"));
    Text link;  // the catalogue's share link of the remote configuration

    // The catalogue's share: its page, the outlink reply and the file itself.
    void Share(const Bytes& file, int fileStatus = 200, const std::string& shareName = "sj.edb",
               long long dropAfter = -1) {
        // The three routes form a chain: the page at the link, the POST that answers with a
        // download address, and the file at that address. The default dropAfter of -1 serves the
        // file uncut.
        server.Route("/s/cat", {{"body", SharePageFor(shareName)}});
        server.Route("/newcgi/outlink.fcg",
                     {{"method", "POST"}, {"body", R"({"download_url": ")" + server.Url("/files/cat") + R"("})"}});
        server.Route("/files/cat",
                     {{"status", fileStatus}, {"bodyHex", Hex(AsString(file))}, {"dropAfter", dropAfter}});
        link = server.Url("/s/cat");
    }
    // A program folder as before its first start, nothing open or shown.
    void StartAfresh() {
        // Closed before the file is removed, since on Windows an open catalogue cannot be deleted.
        window().heroes.Close();
        std::filesystem::remove(platform::NativePath(program.File("sj.edb")));
        std::filesystem::remove(platform::NativePath(program.File("x.ini")));
        window().pack.SetText(ui::AdSlotName(1), Gbk("[广告位出租]"));
        boxes.clear();
    }
    // The process's refresh to its end (its download's too), then the
    // window thread's tasks.
    CatalogueReport Refresh(std::int32_t published) {
        HeroDataRefresh& refresh = process->startUp()->refresh();
        // Only Pending means a download is still running; every other outcome is final and needs
        // no wait. The posted tasks must run before a test looks at the window, because message
        // boxes are shown from there.
        CatalogueReport report = refresh.Run(Place(), published, link);
        if (report.outcome == CatalogueOutcome::Pending) report = refresh.Wait(60000);
        host->RunPosted();
        return report;
    }
    std::vector<Text> BoxTexts() {
        std::vector<Text> texts;
        for (const remotetest::ShownBox& box : Boxes()) texts.push_back(box.text);
        return texts;
    }
    // Tolerates x.ini and sj.edb without requiring either; any other entry, such as a partial
    // download, makes it false.
    bool OnlyTheCatalogueIsLeft() {
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(platform::NativePath(program.Path())))
            if (entry.path().filename() != "x.ini" && entry.path().filename() != "sj.edb") ++files;
        return files == 0;
    }
};

TEST_F(RefreshOutcomeTest, AStaleCatalogueIsReplacedOnlyByOneThatOpens) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    enum ShareKind { kGood, kUnresolvable, kNotFound, kNotACatalogue, kCut, kTruncated, kTrailing };
    struct Case {
        const char* name;
        bool old;
        ShareKind share;
        CatalogueOutcome outcome;
        const char* shown;   // tag of the links afterwards, "" for the layout's
        const char* box;     // message shown, "" for none
        const char* stored;  // x.ini afterwards
    };
    // A failure ends as Kept when an old catalogue exists and as Failed when none does. A link
    // that does not resolve shows no box, while a failed or unusable download shows one with the
    // reason. The version is stored only after a successful download.
    const Case cases[] = {
        {"present, downloaded", true, kGood, CatalogueOutcome::Downloaded, "new", "", "3"},
        {"absent, downloaded", false, kGood, CatalogueOutcome::Downloaded, "new", "", "3"},
        {"present, link does not resolve", true, kUnresolvable, CatalogueOutcome::Kept, "old", "", "none"},
        {"absent, link does not resolve", false, kUnresolvable, CatalogueOutcome::Failed, "", "", "none"},
        {"present, download 404", true, kNotFound, CatalogueOutcome::Kept, "old",
         "加载广告数据失败！（服务器返回 404）", "none"},
        {"present, not a catalogue", true, kNotACatalogue, CatalogueOutcome::Kept, "old",
         "加载广告数据失败！（下载的广告数据无法打开）", "none"},
        {"absent, not a catalogue", false, kNotACatalogue, CatalogueOutcome::Failed, "",
         "加载广告数据失败！（下载的广告数据无法打开）", "none"},
        {"present, download cut short", true, kCut, CatalogueOutcome::Kept, "old", "加载广告数据失败！（连接中断）",
         "none"},
        // Published damaged: whole as downloaded, but opening would mend it
        // into fewer records (or cut its tail); it never replaces the old one.
        {"present, published cut short", true, kTruncated, CatalogueOutcome::Kept, "old",
         "加载广告数据失败！（下载的广告数据无法打开）", "none"},
        {"present, published with trailing bytes", true, kTrailing, CatalogueOutcome::Kept, "old",
         "加载广告数据失败！（下载的广告数据无法打开）", "none"},
        {"absent, published cut short", false, kTruncated, CatalogueOutcome::Failed, "",
         "加载广告数据失败！（下载的广告数据无法打开）", "none"},
    };
    // A cut connection is retried by the downloader: once, at once.
    process->downloads().Replace(DownloaderSettings{1, 10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        // With no x.ini the stored version counts as 0, so the published 3 makes this catalogue
        // stale.
        if (c.old) PutCatalogue(oldCatalogue);
        switch (c.share) {
            case kGood:
                Share(newCatalogue);
                break;
            case kUnresolvable:
                Share(newCatalogue);
                // Replaces the page that Share has just set. The file route stays good, so the
                // failure can come only from the page.
                server.Route("/s/cat", {{"body", "<html>gone</html>"}});
                break;
            case kNotFound:
                Share(newCatalogue, 404);
                break;
            case kNotACatalogue:
                Share(remotetest::AdCatalogue(AdFields("x"), "wrong password"));
                break;
            case kCut:
                // The connection breaks after 100 bytes, so the downloader itself sees the error.
                Share(newCatalogue, 200, "sj.edb", 100);
                break;
            case kTruncated:
                // The last 100 bytes are missing, but the server delivers all it has, so the
                // download succeeds and only the check of the file can reject it.
                Share(Bytes(newCatalogue.begin(), newCatalogue.end() - 100));
                break;
            case kTrailing: {
                Bytes longer = newCatalogue;
                longer.insert(longer.end(), 300, 0x5A);
                Share(longer);
                break;
            }
        }

        const CatalogueReport report = Refresh(3);
        EXPECT_EQ(report.outcome, c.outcome) << report.reason;
        // Kept leaves the database open as well, on the old catalogue.
        EXPECT_EQ(window().heroes.IsOpen(), c.outcome != CatalogueOutcome::Failed);
        EXPECT_EQ(Slot(1), *c.shown ? Gbk(c.shown) + Gbk("链接1") : Gbk("[广告位出租]"));
        EXPECT_EQ(BoxTexts(), *c.box ? std::vector<Text>{Gbk(c.box)} : std::vector<Text>{});
        // A failed row leaves no version behind, so the next start would find the catalogue stale
        // again.
        EXPECT_EQ(StoredVersion(), c.stored);
        // The working catalogue is never lost, and no part is left behind.
        const std::string onDisk = AsString(ReadWholeFile(program.File("sj.edb")));
        if (c.outcome == CatalogueOutcome::Kept) {
            EXPECT_EQ(onDisk, AsString(oldCatalogue));
        } else if (c.outcome == CatalogueOutcome::Downloaded) {
            EXPECT_EQ(onDisk, AsString(newCatalogue));
        }
        EXPECT_TRUE(OnlyTheCatalogueIsLeft());
    }
}

TEST_F(RefreshOutcomeTest, TheDownloadIsTheCatalogueWhateverTheShareCallsIt) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    // The share's name differs from the local one. A file saved as sj(2).edb would fail both the
    // comparison with sj.edb and the check for leftovers.
    Share(newCatalogue, 200, "sj(2).edb");
    const CatalogueReport report = Refresh(1);
    EXPECT_EQ(report.outcome, CatalogueOutcome::Downloaded) << report.reason;
    EXPECT_EQ(AsString(ReadWholeFile(program.File("sj.edb"))), AsString(newCatalogue));
    EXPECT_EQ(Slot(1), Gbk("new链接1"));
    EXPECT_TRUE(OnlyTheCatalogueIsLeft());
}

TEST_F(RefreshOutcomeTest, ACurrentCatalogueIsOpenedAndRecordsThePublishedVersion) {
    struct Case {
        const char* name;
        const char* stored;  // nullptr: no x.ini
        std::int32_t published;
        bool file, opens;
        CatalogueOutcome outcome;
        const char* after;
    };
    // No row is stale: 0 against 0, 3 against 5, 4 against 4, 2 against 4. Opening records the
    // published version even when it is lower, so 5 becomes 3, while the absent catalogue leaves
    // the 4 in place.
    const Case cases[] = {
        {"no x.ini, published 0", nullptr, 0, true, true, CatalogueOutcome::Opened, "0"},
        {"stored 5, published 3: lowered", "5", 3, true, true, CatalogueOutcome::Opened, "3"},
        {"does not open", "4", 4, true, false, CatalogueOutcome::Failed, "4"},
        {"absent", "4", 2, false, false, CatalogueOutcome::Absent, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        // Must follow StartAfresh, which deletes x.ini.
        if (c.stored) StoreVersion(c.stored);
        if (c.file) PutCatalogue(c.opens ? oldCatalogue : AdCatalogue(AdFields("x"), "other"));
        const CatalogueReport report = Refresh(c.published);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_EQ(window().heroes.IsOpen(), c.opens);
        EXPECT_EQ(Slot(1), c.opens ? Gbk("old链接1") : Gbk("[广告位出租]"));
        EXPECT_EQ(platform::ReadIniText(program.File("x.ini"), "gg", "g", "0"), c.after);
        EXPECT_TRUE(Boxes().empty());
    }
    // Covers all rows at once: a current catalogue never causes a request, even when it is absent
    // or does not open.
    EXPECT_TRUE(server.Requests().empty());
}

#ifdef _WIN32
// Another running copy holds its catalogue open without delete sharing (as
// the catalogue file does): the stale catalogue can be neither deleted nor
// replaced, so nothing is fetched and this copy stays without a catalogue.
TEST_F(RefreshOutcomeTest, ACatalogueHeldByAnotherCopyIsLeftAlone) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    Share(newCatalogue);
    PutCatalogue(oldCatalogue);
    platform::SharedFile otherCopy;
    ASSERT_EQ(otherCopy.Open(program.File("sj.edb")), platform::FileOpenResult::Opened);
    // Calls Run directly, because the Refresh helper would also run the posted tasks, and the test
    // has to see that no box is shown before them.
    const CatalogueReport report = process->startUp()->refresh().Run(Place(), 3, link);
    EXPECT_EQ(report.outcome, CatalogueOutcome::Failed);
    EXPECT_TRUE(Boxes().empty());  // the worker is never held by the box: the window shows it
    host->RunPosted();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Gbk("可能您多运行了一个界面！"));
    EXPECT_EQ(Boxes()[0].title, Gbk("提示"));
    EXPECT_EQ(Boxes()[0].flags, platform::kMbIconInformation);
    EXPECT_FALSE(window().heroes.IsOpen());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(StoredVersion(), "none");
    otherCopy.Close();
    EXPECT_EQ(AsString(ReadWholeFile(program.File("sj.edb"))), AsString(oldCatalogue));
}
#endif

}  // namespace
