// Applying skins and clearing them, from the buttons of the hero page, headless,
// with the process's applier against the loopback server playing the share
// pages, the outlink endpoint and the file server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/Program.h"
#include "app/StartUp.h"
#include "base/Log.h"
#include "net/Http.h"
#include "platform/LogFile.h"
#include "platform/Paths.h"
#include "skins/ArchiveList.h"
#include "skins/SkinApply.h"
#include "support/HttpTestServer.h"
#include "ui/ApplyView.h"
#include "ui/Handlers.h"
#include "ui/MainWindow.h"
#include "unit/skins/ZipTestKit.h"
#include "unit/ui/HeroListTestKit.h"

namespace herotest {
namespace {

const char* const kOutlinkPath = "/newcgi/outlink.fcg";

std::string Str(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct SkinApplyTest : HeroBrowserTest {
    TestServer server;
    std::unique_ptr<Program> process;

    // The program's window, as the process has it: the applier reports to it.
    ui::Window* ProgramWindow() override {
        Settings settings = LoadSettings();
        settings.apiHost = server.HostPort() + server.Path("");
        process = std::make_unique<Program>(settings);
        return &process->window();
    }
    void SetUp() override {
        HeroBrowserTest::SetUp();
        if (!server.Ready()) GTEST_SKIP() << "no loopback server (SKINHELPER_TEST_SERVER_PORTS)";
        process->gameDirectory.Set(game.Path());
        DownloaderSettings downloader;
        downloader.retryPauseMs = 50;
        downloader.retryCount = 3;  // a server that cuts every try gives up soon
        process->downloads().Replace(downloader);
        HeroCatalogueDescription description;
        description.textWidth = 200;  // room for the loopback share links
        description.heroes = NumberedHeroes(129);
        for (Hero& hero : description.heroes) hero.skinCount = 5;
        // A mark the game's list does not back: gone with the first full list.
        description.heroes[2].applied = 2;
        description.heroes[29].skinCount = 1;
        description.heroes[31].skinCount = 2;
        Open(description);
        // Skin k of hero r shares "/s/r-k".
        window().heroes.Use([this](HeroCursor& c) {
            for (int r = 1; r <= 129; ++r) {
                c.GoTo(r);
                for (int k = 1; k <= 5; ++k)
                    c.WriteField(HeroRecord::SkinLink(k), FieldValue::OfText(server.Url("/s/" + Tag(r, k))));
            }
        });
        PutGameFile("\\Game\\ClientZips.txt", DefaultArchiveList());
        host->ChoosePage(ui::TabName(), 2);
    }
    void TearDown() override {
        if (process) {
            EXPECT_TRUE(WaitForAppliesToEnd(120000));
            EXPECT_TRUE(WaitForDownloadToEnd(120000));
        }
        HeroBrowserTest::TearDown();
        process.reset();
    }
    bool WaitForAppliesToEnd(int timeoutMs) { return process->applier().WaitUntilIdle(timeoutMs); }
    bool WaitForDownloadToEnd(int timeoutMs) { return process->downloads().WaitUntilIdle(timeoutMs); }
    DownloadProgress ReadDownloadProgress() { return process->downloads().ReadProgress(); }

    std::string Tag(int r, int k) { return std::to_string(r) + "-" + std::to_string(k); }

    std::string SharePage(const std::string& name) {
        return "<script>window.APPID = 30013;var d = {\"share_key\":\"sk\",\"pdir_key\":\"pd\","
               "\"share_name\":\"" +
               name + "\",\"file_id\":\"f1\"};</script>";
    }
    // Skin k of hero r resolves to the archive `name` (UTF-8, as the page has it), served with `archive`.
    void Share(int r, int k, const std::string& name, const Bytes& archive, nlohmann::json file = {}) {
        server.Route("/s/" + Tag(r, k), {{"body", SharePage(name)}});
        server.Route(kOutlinkPath, {{"method", "POST"},
                                    {"body", "X_POST({\"download_url\": \"" + server.Url("/f/" + Tag(r, k)) + "\"})"}});
        file["bodyHex"] = Hex(archive);
        if (!file.contains("ranges")) file["ranges"] = true;
        server.Route("/f/" + Tag(r, k), file);
    }
    // The share page comes slowly (about two seconds), so that the user can
    // click elsewhere while the apply still resolves, however loaded the machine.
    void ShareSlowly(int r, int k, const std::string& name) {
        server.Route("/s/" + Tag(r, k), {{"body", SharePage(name)}, {"bytesPerSecond", 60}});
    }
    // Clicks apply for hero r's skin k and waits until its file is asked for.
    bool ApplyUntilItsDownloadStarts(int r, int k) {
        Choose(r, k);
        host->Click(ApplyButton());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (FileRequests() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return FileRequests() > 0;
    }

    // The user's clicks: the hero, its skin, the apply button; then the apply's end.
    void ChooseAndApply(int record, int skin) {
        Choose(record, skin);
        host->Click(ApplyButton());
        WaitForTheEnd();
    }
    // The apply's end, and its reports shown on the window thread.
    void WaitForTheEnd() {
        ASSERT_TRUE(WaitForAppliesToEnd(120000));
        host->RunPosted();
    }
    void ClearAll() {
        host->Click(Gbk("清除所有皮肤"));
        host->RunPosted();
    }
    void Choose(int record, int skin) {
        host->ClickItem(List(), ItemOf(record));
        host->ClickItem(ui::SkinListName(), skin);
    }
    int ItemOf(int record) {
        for (int i = 1; i <= Items(); ++i)
            if (std::stoi(ItemText(i, 3)) == record) return i;
        return 0;
    }

    void OpenHero(int record) { host->ClickItem(List(), ItemOf(record)); }

    // Hero r listed with skin k beforehand, each after the last (an archive
    // of the tool's own, "Pre<r>.zip", from a share of its own); the grid
    // shows it.
    void ListedBefore(std::initializer_list<std::pair<int, int>> skins) {
        for (const auto& [r, k] : skins) {
            const Text archive = "Pre" + std::to_string(r) + ".zip";
            PutGameFile("\\Game\\" + archive, Str(ziptest::SkinArchive("Pre")));
            ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange(Gbk("英雄") + std::to_string(r), k, archive,
                                                                      server.Url("/pre/" + Tag(r, k))))
                            .written);
        }
        BuildFullHeroList(window());
    }

    Text ApplyButton() { return Gbk("按钮EX1"); }
    Text RestoreButton() { return Gbk("还原按钮"); }
    Text Status() { return window().pack.GetText(Gbk("标签EX2")); }
    bool ButtonEnabled() { return !window().pack.Disabled(ApplyButton()); }
    Text ButtonText() { return window().pack.GetText(ApplyButton()); }
    int Progress() { return window().pack.Position(Gbk("进度条EX1")); }
    bool IsProgressLine(const Text& text) { return text.rfind(Gbk("速度："), 0) == 0; }
    std::string List_() const { return game.Read("Game\\ClientZips.txt"); }
    std::string GameFile(const Text& name) const { return game.Read("Game\\" + name); }
    bool GameFileExists(const Text& name) const {
        return std::filesystem::exists(platform::NativePath(game.File("Game\\" + name)));
    }
    bool HeroBadge(int record) { return !ItemPicture(ItemOf(record), 4).empty(); }
    bool SkinBadge(int skin) { return window().pack.ListGetItemImage(ui::SkinListName(), skin, 2) != nullptr; }
    // The shown hero's skins that carry the badge.
    std::vector<int> SkinBadges() {
        std::vector<int> badged;
        for (int k = 1; k <= window().pack.ListItemCount(ui::SkinListName()); ++k)
            if (SkinBadge(k)) badged.push_back(k);
        return badged;
    }
    // The restore button: hidden, or shown and enabled or disabled.
    enum class Offer { Hidden, Enabled, Disabled };
    Offer RestoreOffer() {
        if (!window().pack.Visible(RestoreButton())) return Offer::Hidden;
        return window().pack.Disabled(RestoreButton()) ? Offer::Disabled : Offer::Enabled;
    }
    std::string LastLine() const {
        const std::string list = List_();
        return list.substr(list.rfind('\n') + 1);
    }
    int FileRequests() const {
        int n = 0;
        for (const SeenRequest& r : server.Requests()) n += r.target.find("/f/") != Text::npos;
        return n;
    }
    // No part file, no temporary list left behind.
    void ExpectNoLeftovers() const {
        for (const auto& entry : std::filesystem::directory_iterator(platform::NativePath(game.File("Game")))) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        }
    }
};

TEST_F(SkinApplyTest, NothingWithoutAHeroOrWithASkinTheHeroDoesNotHave) {
    host->Click(ApplyButton());
    EXPECT_TRUE(WaitForAppliesToEnd(0));
    EXPECT_TRUE(ButtonEnabled());

    // A skin number left from another hero, past the shown hero's only skin.
    OpenHero(30);
    window().selectedSkin = 4;
    host->Click(ApplyButton());
    EXPECT_TRUE(WaitForAppliesToEnd(0));
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(AppliedSkin(30), 0);
}

// Opening a hero highlights and badges its applied skin, else highlights its
// first, whatever was chosen on the hero before; the button applies the
// highlighted skin, and the badge is on it afterwards.
TEST_F(SkinApplyTest, OpeningAHeroChoosesItsOwnSkin) {
    ListedBefore({{31, 3}, {32, 4}});
    const struct {
        int record;
        int opensOn;
        std::vector<int> badged;
        const char* why;
    } rows[] = {
        {30, 1, {}, "one skin only"},
        {31, 3, {3}, "listed with skin 3"},
        {32, 1, {}, "listed with a skin past its two"},
        {21, 1, {}, "none applied"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const std::string name = "Open" + std::to_string(row.record) + ".zip";
        Share(row.record, row.opensOn, name, ziptest::SkinArchive(name));
        Choose(20, 4);
        OpenHero(row.record);
        EXPECT_EQ(window().pack.ListSelectedItem(ui::SkinListName()), row.opensOn);
        EXPECT_EQ(SkinBadges(), row.badged);
        host->Click(ApplyButton());
        WaitForTheEnd();
        EXPECT_EQ(Status(), AppliedText(Gbk("英雄") + std::to_string(row.record)));
        EXPECT_EQ(LastLine(), name);
        EXPECT_EQ(AppliedSkin(row.record), row.opensOn);
        EXPECT_EQ(SkinBadges(), std::vector<int>{row.opensOn});
    }
    EXPECT_EQ(AppliedSkin(20), 0);
    EXPECT_EQ(AppliedSkin(3), 0);
    EXPECT_FALSE(HeroBadge(3));
}

// The status line and the progress belong to the apply's hero: another
// hero's panel shows neither, the apply's hero shows them whenever it opens.
TEST_F(SkinApplyTest, TheStatusLineAndProgressFollowTheAppliedHero) {
    const Bytes archive = ziptest::SkinArchive("Vi");
    // Some seconds of download, however the ranges are split.
    const std::int64_t rate = std::max<std::int64_t>(static_cast<std::int64_t>(archive.size()) / 20, 200);
    Share(25, 1, "Vi.zip", archive, {{"bytesPerSecond", rate}});
    OpenHero(26);
    ASSERT_TRUE(ApplyUntilItsDownloadStarts(25, 1));
    host->RunPosted();
    EXPECT_EQ(Status(), ResolvedText());
    ASSERT_TRUE(host->Tick(Gbk("时钟1")));
    EXPECT_TRUE(IsProgressLine(Status()));

    OpenHero(26);
    EXPECT_EQ(Status(), Text());
    EXPECT_EQ(Progress(), 0);
    EXPECT_EQ(ButtonText(), Gbk("应用皮肤"));
    EXPECT_FALSE(ButtonEnabled());  // one apply at a time
    ASSERT_TRUE(host->Tick(Gbk("时钟1")));
    EXPECT_EQ(Status(), Text());
    EXPECT_EQ(Progress(), 0);

    OpenHero(25);
    EXPECT_TRUE(IsProgressLine(Status()));
    EXPECT_EQ(ButtonText(), Gbk("取消下载"));
    EXPECT_TRUE(ButtonEnabled());

    OpenHero(26);
    WaitForTheEnd();
    EXPECT_EQ(Status(), Text());
    EXPECT_EQ(Progress(), 0);
    EXPECT_TRUE(ButtonEnabled());
    OpenHero(25);
    EXPECT_EQ(Status(), AppliedText(Gbk("英雄25")));
    EXPECT_EQ(Progress(), 100);
    EXPECT_EQ(ButtonText(), Gbk("应用皮肤"));
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\nVi.zip");
}

TEST_F(SkinApplyTest, TheApplyButtonCancelsTheDownload) {
    const Bytes archive = ziptest::SkinArchive("Wukong");
    Share(27, 2, "Wukong.zip", archive, {{"bytesPerSecond", 500}});
    ASSERT_TRUE(ApplyUntilItsDownloadStarts(27, 2));
    host->RunPosted();
    EXPECT_EQ(ButtonText(), Gbk("取消下载"));
    ASSERT_TRUE(ButtonEnabled());
    // Some bytes in the part file first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadDownloadProgress().barPosition == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    host->Click(ApplyButton());
    EXPECT_FALSE(ButtonEnabled());
    WaitForTheEnd();
    EXPECT_TRUE(WaitForDownloadToEnd(120000));
    EXPECT_EQ(Status(), Gbk("已取消"));
    EXPECT_EQ(ButtonText(), Gbk("应用皮肤"));
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_EQ(window().pack.TimerPeriod(Gbk("时钟1")), 0);
    EXPECT_EQ(List_(), DefaultArchiveList());
    EXPECT_FALSE(GameFileExists("Wukong.zip"));
    ExpectNoLeftovers();

    // The button applies again.
    Share(27, 2, "Wukong.zip", archive);
    host->Click(ApplyButton());
    WaitForTheEnd();
    EXPECT_EQ(Status(), AppliedText(Gbk("英雄27")));
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\nWukong.zip");
}

TEST_F(SkinApplyTest, AnArchiveSavedFromTheSameShareIsListedWithoutADownload) {
    const Bytes archive = ziptest::SkinArchive("Ahri");
    Share(2, 3, "Ahri_Fox.zip", archive);
    ChooseAndApply(2, 3);
    const int downloaded = FileRequests();
    ASSERT_GT(downloaded, 0);
    ASSERT_EQ(List_(), DefaultArchiveList() + "\r\nAhri_Fox.zip");
    ClearAll();

    const std::size_t before = server.Requests().size();
    ChooseAndApply(2, 3);
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\nAhri_Fox.zip");
    EXPECT_EQ(Status(), AppliedText(Gbk("英雄2")));
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_EQ(AppliedSkin(2), 3);
    EXPECT_TRUE(HeroBadge(2));
    EXPECT_TRUE(SkinBadge(3));
    EXPECT_EQ(server.Requests().size(), before + 2);  // the share page and the outlink request only
    EXPECT_EQ(FileRequests(), downloaded);
}

TEST_F(SkinApplyTest, FilesOfTheSameNameFromOtherSharesOrTheGameAreNeverReusedNorReplaced) {
    const Bytes a = ziptest::SkinArchive("Ashe"), b = ziptest::SkinArchive("Bard");
    PutGameFile(Gbk("\\Game\\已有.zip"), "not the tool's");
    const struct {
        int record, skin;
        std::string shared;  // the share's name for its file (UTF-8)
        const Bytes* archive;
        Text listed;  // the name it is saved and listed under
    } steps[] = {
        {22, 1, "皮肤.zip", &a, Gbk("皮肤.zip")},    {23, 1, "皮肤.zip", &b, Gbk("皮肤(1).zip")},
        {22, 1, "皮肤.zip", &a, Gbk("皮肤.zip")},     // its own copy again, no download
        {23, 1, "皮肤.zip", &b, Gbk("皮肤(1).zip")},  // the same
        {24, 1, "已有.zip", &a, Gbk("已有(1).zip")},  // a file the tool did not save
    };
    int downloads = 0;
    for (const auto& step : steps) {
        const int before = FileRequests();
        Share(step.record, step.skin, step.shared, *step.archive);
        ChooseAndApply(step.record, step.skin);
        EXPECT_EQ(LastLine(), step.listed) << step.record;
        EXPECT_EQ(GameFile(step.listed), Str(*step.archive)) << step.record;
        downloads += FileRequests() > before;
    }
    EXPECT_EQ(downloads, 3);
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\n" + Gbk("皮肤.zip\r\n皮肤(1).zip\r\n已有(1).zip"));
    EXPECT_EQ(GameFile(Gbk("皮肤.zip")), Str(a));
    EXPECT_EQ(GameFile(Gbk("皮肤(1).zip")), Str(b));
    EXPECT_EQ(GameFile(Gbk("已有.zip")), "not the tool's");
    ExpectNoLeftovers();
}

TEST_F(SkinApplyTest, AThenBListsBothAndBadgesBothThenAnotherSkinOfAReplacesItsLine) {
    const Bytes a = ziptest::SkinArchive("Annie"), b = ziptest::SkinArchive("Brand");
    Share(1, 2, "Annie_Red.zip", a);
    ChooseAndApply(1, 2);
    EXPECT_EQ(Status(), AppliedText(Gbk("英雄1")));
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\nAnnie_Red.zip");
    EXPECT_EQ(GameFile("Annie_Red.zip"), Str(a));  // through "Game\\" + "\" + name

    Share(4, 3, "布兰德 冰.zip", b);
    ChooseAndApply(4, 3);
    EXPECT_EQ(Status(), AppliedText(Gbk("英雄4")));
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\nAnnie_Red.zip\r\n" + Gbk("布兰德 冰.zip"));
    EXPECT_EQ(GameFile(Gbk("布兰德 冰.zip")), Str(b));
    EXPECT_EQ(AppliedSkin(1), 2);
    EXPECT_EQ(AppliedSkin(4), 3);
    EXPECT_TRUE(HeroBadge(1));
    EXPECT_TRUE(HeroBadge(4));
    EXPECT_EQ(SkinBadges(), std::vector<int>{3});
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_EQ(window().pack.TimerPeriod(Gbk("时钟1")), 0);
    EXPECT_EQ(Progress(), 100);  // the download was complete
    ExpectNoLeftovers();

    // Another skin of A: its line goes last, the badge moves to that skin.
    Share(1, 5, "Annie_Frost.zip", ziptest::SkinArchive("Frost"));
    OpenHero(1);
    EXPECT_EQ(SkinBadges(), std::vector<int>{2});
    host->ClickItem(ui::SkinListName(), 5);
    EXPECT_EQ(SkinBadges(), std::vector<int>{2});  // a choice is no apply
    host->Click(ApplyButton());
    WaitForTheEnd();
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\n" + Gbk("布兰德 冰.zip") + "\r\nAnnie_Frost.zip");
    EXPECT_EQ(SkinBadges(), std::vector<int>{5});
    EXPECT_EQ(AppliedSkin(1), 5);
    EXPECT_TRUE(HeroBadge(1));
    EXPECT_TRUE(HeroBadge(4));
    EXPECT_EQ(GameFile("Annie_Red.zip"), Str(a));  // archives stay in Game
}

// The badge appears once the list naming the skin is written; an apply that
// lists nothing leaves the hero as it was, its earlier skin listed and badged.
TEST_F(SkinApplyTest, AFailedApplyLeavesTheEarlierSkinListedAndBadged) {
    Share(9, 1, "Gwen.zip", ziptest::SkinArchive("Gwen"));
    ChooseAndApply(9, 1);
    ASSERT_EQ(SkinBadges(), std::vector<int>{1});
    const std::string listed = List_();
    const struct {
        const char* what;
        int skin;
        nlohmann::json share;  // the share page's route
        Text status;
    } cases[] = {
        {"resolve failed", 2, {{"body", "<html>share removed</html>"}}, ResolveFailedText()},
        {"download failed", 3, {}, WithReason(DownloadFailedText(), Gbk("服务器返回 404"))},
    };
    Share(9, 3, "Gwen_Bad.zip", ziptest::SkinArchive("Bad"), {{"status", 404}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.share.empty()) server.Route("/s/" + Tag(9, c.skin), c.share);
        ChooseAndApply(9, c.skin);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(List_(), listed);
        EXPECT_EQ(AppliedSkin(9), 1);
        EXPECT_TRUE(HeroBadge(9));
        EXPECT_EQ(SkinBadges(), std::vector<int>{1});
        EXPECT_EQ(RestoreOffer(), Offer::Enabled);
    }
}

// 还原此英雄: offered for a hero with a skin in the list, never while an apply
// runs; it takes the hero's line out, and its badges, and says so on its panel.
TEST_F(SkinApplyTest, TheRestoreButtonUndoesOneHero) {
    OpenHero(1);
    EXPECT_EQ(RestoreOffer(), Offer::Hidden);
    EXPECT_EQ(window().pack.Left(ApplyButton()), ui::kApplyAloneLeft);
    Share(1, 2, "Annie_Red.zip", ziptest::SkinArchive("Annie"));
    ChooseAndApply(1, 2);
    EXPECT_EQ(RestoreOffer(), Offer::Enabled);
    EXPECT_EQ(window().pack.Left(ApplyButton()), ui::kApplyPairedLeft);

    // While another hero's apply resolves slowly: disabled on every panel.
    Share(4, 3, "Brand.zip", ziptest::SkinArchive("Brand"));
    ShareSlowly(4, 3, "Brand.zip");
    Choose(4, 3);
    host->Click(ApplyButton());
    OpenHero(1);
    EXPECT_EQ(RestoreOffer(), Offer::Disabled);
    host->Click(RestoreButton());
    host->RunPosted();
    EXPECT_EQ(AppliedSkin(1), 2);
    WaitForTheEnd();
    EXPECT_EQ(RestoreOffer(), Offer::Enabled);
    OpenHero(4);
    EXPECT_EQ(RestoreOffer(), Offer::Enabled);
    ASSERT_EQ(List_(), DefaultArchiveList() + "\r\nAnnie_Red.zip\r\nBrand.zip");

    host->Click(RestoreButton());
    host->RunPosted();
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\nAnnie_Red.zip");
    EXPECT_EQ(Status(), RestoredText(Gbk("英雄4")));
    EXPECT_EQ(AppliedSkin(4), 0);
    EXPECT_FALSE(HeroBadge(4));
    EXPECT_TRUE(SkinBadges().empty());
    EXPECT_EQ(RestoreOffer(), Offer::Hidden);
    EXPECT_EQ(window().pack.Left(ApplyButton()), ui::kApplyAloneLeft);
    EXPECT_TRUE(GameFileExists("Brand.zip"));  // the archive stays
    // The line is hero 4's: hero 1 keeps its badges and shows no status.
    OpenHero(1);
    EXPECT_EQ(Status(), Text());
    EXPECT_TRUE(HeroBadge(1));
    EXPECT_EQ(SkinBadges(), std::vector<int>{2});
    OpenHero(4);
    EXPECT_EQ(Status(), RestoredText(Gbk("英雄4")));

    // A line the game already dropped: only the marks follow.
    OpenHero(1);
    PutGameFile("\\Game\\ClientZips.txt", DefaultArchiveList());
    host->Click(RestoreButton());
    host->RunPosted();
    EXPECT_EQ(List_(), DefaultArchiveList());
    EXPECT_EQ(AppliedSkin(1), 0);
    EXPECT_FALSE(HeroBadge(1));
    EXPECT_EQ(Status(), RestoredText(Gbk("英雄1")));
}

// A restore that cannot write the list says so on the restored hero's
// panel, though the latest apply was another hero's.
TEST_F(SkinApplyTest, ARestoreThatCannotWriteTheListSaysSoOnItsHero) {
    Share(1, 2, "Annie_Red.zip", ziptest::SkinArchive("Annie"));
    ChooseAndApply(1, 2);
    Share(4, 3, "Brand.zip", ziptest::SkinArchive("Brand"));
    ChooseAndApply(4, 3);
    OpenHero(1);
    ASSERT_EQ(RestoreOffer(), Offer::Enabled);
    std::filesystem::remove(platform::NativePath(game.File("Game\\ClientZips.txt")));
    std::filesystem::create_directories(platform::NativePath(game.File("Game\\ClientZips.txt")));
    host->Click(RestoreButton());
    host->RunPosted();
    const Text unreadable = WithReason(ListWriteFailedText(), Gbk("无法读取配置文件"));
    EXPECT_EQ(Status(), unreadable);
    EXPECT_TRUE(HeroBadge(1));
    OpenHero(4);
    EXPECT_EQ(Status(), Text());
    OpenHero(1);
    EXPECT_EQ(Status(), unreadable);
}

TEST_F(SkinApplyTest, OnlyTheExactCatalogueNameGoesToTheCatalogueStep) {
    for (const char* name : {"SJ.EDB", "sj.edb.zip"}) {
        Share(5, 1, name, ziptest::SkinArchive("Zed"));
        ChooseAndApply(5, 1);
        EXPECT_EQ(Status(), AppliedText(Gbk("英雄5"))) << name;
        EXPECT_EQ(List_(), DefaultArchiveList() + "\r\n" + name);
    }
}

TEST_F(SkinApplyTest, ClearAllRestoresTheDefaultListAndRemovesEveryMark) {
    const Bytes archive = ziptest::SkinArchive("Jax");
    Share(6, 1, "Jax.zip", archive);
    ChooseAndApply(6, 1);
    ASSERT_EQ(List_(), DefaultArchiveList() + "\r\nJax.zip");
    ASSERT_TRUE(HeroBadge(6));
    ASSERT_EQ(SkinBadges(), std::vector<int>{1});
    ASSERT_EQ(RestoreOffer(), Offer::Enabled);

    ASSERT_EQ(Status(), AppliedText(Gbk("英雄6")));
    ClearAll();
    EXPECT_EQ(Status(), Text());
    EXPECT_TRUE(SkinBadges().empty());
    EXPECT_EQ(RestoreOffer(), Offer::Hidden);
    const Text notice = Gbk("清除提示标签"), timer = Gbk("清除提示时钟");
    EXPECT_TRUE(window().pack.Visible(notice));
    EXPECT_EQ(window().pack.GetText(notice), Gbk("已清除所有皮肤"));
    EXPECT_EQ(window().pack.TimerPeriod(timer), 5000);
    ASSERT_TRUE(host->Tick(timer));
    EXPECT_FALSE(window().pack.Visible(notice));
    EXPECT_FALSE(host->Tick(timer));
    // Nor does the applied hero show its old result again.
    OpenHero(6);
    EXPECT_EQ(Status(), Text());

    EXPECT_EQ(List_().size(), 667u);
    EXPECT_EQ(List_(), DefaultArchiveList());
    for (int r = 1; r <= 129; ++r) EXPECT_EQ(AppliedSkin(r), 0) << r;
    ASSERT_EQ(Items(), 129);
    for (int i = 1; i <= Items(); ++i) EXPECT_TRUE(ItemPicture(i, 4).empty()) << i;
    EXPECT_EQ(GameFile("Jax.zip"), Str(archive));  // archives stay in place
}

TEST_F(SkinApplyTest, UnwritableListShowsTheWriteFailureAndEnablesTheButton) {
    const Bytes archive = ziptest::SkinArchive("Kled");
    std::filesystem::remove(platform::NativePath(game.File("Game\\ClientZips.txt")));
    std::filesystem::create_directories(platform::NativePath(game.File("Game\\ClientZips.txt")));
    Share(7, 1, "Kled.zip", archive);
    ChooseAndApply(7, 1);
    const Text unreadable = WithReason(ListWriteFailedText(), Gbk("无法读取配置文件"));
    EXPECT_EQ(Status(), unreadable);
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_EQ(AppliedSkin(7), 0);
    EXPECT_FALSE(HeroBadge(7));
    EXPECT_TRUE(SkinBadges().empty());

    Share(9, 2, "Kled2.zip", archive);
    ChooseAndApply(9, 2);
    EXPECT_EQ(Status(), unreadable);
    EXPECT_TRUE(ButtonEnabled());
    // The archive it saved is not left behind unlisted.
    EXPECT_FALSE(std::filesystem::exists(platform::NativePath(game.File("Game\\Kled2.zip"))));
    EXPECT_TRUE(std::filesystem::is_directory(platform::NativePath(game.File("Game\\ClientZips.txt"))));
}

// The log of one successful and one failed apply, as the program's file
// holds it: each step on its own line, and never the catalogue's password.
TEST_F(SkinApplyTest, TheLogTellsEachStepOfAnApplyAndItsFailure) {
    TempFolder logs;
    platform::LogFileWriter file;
    ASSERT_TRUE(file.Open(logs.File("skinhelper.log")));
    SetLogSink([&file](const Text& line) { file.Write(line); });
    Share(21, 1, "Sion.zip", ziptest::SkinArchive("Sion"));
    ChooseAndApply(21, 1);
    ASSERT_EQ(Status(), AppliedText(Gbk("英雄21")));
    Share(21, 2, "Sion2.zip", ziptest::SkinArchive("Sion"), {{"status", 404}});
    ChooseAndApply(21, 2);
    ASSERT_EQ(Status(), WithReason(DownloadFailedText(), Gbk("服务器返回 404")));
    SetLogSink({});
    file.Close();
    const std::string log = logs.Read("skinhelper.log");
    const auto has = [&log](const std::string& pattern) {
        return std::regex_search(log, std::regex(pattern)) ? ::testing::AssertionSuccess()
                                                           : ::testing::AssertionFailure() << "no " << pattern;
    };
    // The success: resolved, downloaded, checked, listed.
    EXPECT_TRUE(has(R"(\] apply: apply \S+ skin 1 from http://127\.0\.0\.1:\d+/t[^ ]*/s/21-1\r\n)"));
    EXPECT_TRUE(has(R"(\] http: GET http://127\.0\.0\.1:\d+/t[^ ]*/s/21-1 -> 200, \d+ bytes, \d+ ms\r\n)"));
    EXPECT_TRUE(has(R"(\] http: POST http://127\.0\.0\.1:\d+/t[^ ]*/newcgi/outlink\.fcg -> 200)"));
    EXPECT_TRUE(has(R"(\] download: start http://127\.0\.0\.1:\d+/t[^ ]*/f/21-1 with 5 connections)"));
    EXPECT_TRUE(
        has(R"(\] download: complete: \d+ bytes, \d+ received in \d+ ms \([0-9.]+ KiB/s\), 0 retries, 0 cuts)"));
    EXPECT_TRUE(has(R"(\] zip: .*Sion\.zip\.part: readable\r\n)"));
    EXPECT_TRUE(has(R"(\] list: apply \S+ in .*ClientZips\.txt: written, 1 skin lines after the default list\r\n)"));
    // The failure, with its reason.
    EXPECT_TRUE(has(R"(\] download: HTTP status 404\r\n)"));
    EXPECT_TRUE(has(R"(\] download: failed: )"));
    // The outlink's query string (which may carry tokens) is not logged, nor the password.
    EXPECT_EQ(log.find("cmd=12023"), std::string::npos);
    EXPECT_EQ(log.find("205179"), std::string::npos);
}

// Each failure says why beside the system's text.
TEST_F(SkinApplyTest, FailedOrDamagedDownloadsAreNeitherKeptNorListed) {
    const Bytes archive = ziptest::SkinArchive("Lux");
    Bytes damaged = archive;
    damaged[100] ^= 0x55;  // inside the first entry's deflated data
    struct Case {
        const char* what;
        Bytes served;
        nlohmann::json file;
        const char* reason;
    } cases[] = {
        {"404", archive, {{"status", 404}}, "服务器返回 404"},
        {"not a zip", Bytes({'<', 'h', 't', 'm', 'l', '>'}), {}, "下载的文件不是压缩包"},
        {"cut zip", Bytes(archive.begin(), archive.end() - 40), {}, "下载的文件不是压缩包"},
        {"damaged entry", damaged, {}, "压缩包损坏：第 1 个文件校验失败"},
        {"no length", archive, {{"noLength", true}}, "服务器未告知文件大小"},
        // Every try cut after 1000 bytes, and no ranges to go on from there.
        {"cut download", archive, {{"dropAfter", 1000}, {"ranges", false}}, "连接中断"},
    };
    int skin = 1;
    for (Case& c : cases) {
        Share(10 + (skin - 1) / 5, (skin - 1) % 5 + 1, "Lux.zip", c.served, c.file);
        ChooseAndApply(10 + (skin - 1) / 5, (skin - 1) % 5 + 1);
        ++skin;
        EXPECT_EQ(Status(), WithReason(DownloadFailedText(), Gbk(c.reason))) << c.what;
        EXPECT_EQ(window().pack.Tooltip(Gbk("标签EX2")), Status()) << c.what;  // the whole text, however long
        EXPECT_TRUE(ButtonEnabled()) << c.what;
        EXPECT_EQ(window().pack.TimerPeriod(Gbk("时钟1")), 0) << c.what;
        EXPECT_EQ(List_(), DefaultArchiveList()) << c.what;
        EXPECT_FALSE(GameFileExists("Lux.zip")) << c.what;
        ExpectNoLeftovers();
    }
}

TEST_F(SkinApplyTest, ADamagedArchiveOfOurOwnIsDownloadedAgain) {
    const Bytes archive = ziptest::SkinArchive("Nami");
    Share(11, 1, "Nami.zip", archive);
    ChooseAndApply(11, 1);
    const int downloaded = FileRequests();
    ASSERT_GT(downloaded, 0);
    // Damaged in place, its size kept: still the tool's file, but no archive.
    PutGameFile("\\Game\\Nami.zip", std::string(archive.size(), 'x'));
    ChooseAndApply(11, 1);
    EXPECT_EQ(Status(), AppliedText(Gbk("英雄11")));
    EXPECT_EQ(GameFile("Nami.zip"), Str(archive));
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\nNami.zip");
    EXPECT_GT(FileRequests(), downloaded);
}

TEST_F(SkinApplyTest, FailedResolutionEndsTheApplyVisibly) {
    server.Route("/s/" + Tag(12, 2), {{"body", "<html>share removed</html>"}});
    ChooseAndApply(12, 2);
    EXPECT_EQ(Status(), ResolveFailedText());  // the page came: nothing more to say
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_EQ(AppliedSkin(12), 0);
    EXPECT_FALSE(HeroBadge(12));
    EXPECT_EQ(List_(), DefaultArchiveList());

    // A share named like the catalogue: its end would go to the catalogue's step.
    Share(12, 4, "sj.edb", ziptest::SkinArchive("sj"));
    ChooseAndApply(12, 4);
    const Text unsafe = WithReason(ResolveFailedText(), Gbk("分享的文件名不安全"));
    EXPECT_EQ(Status(), unsafe);
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_EQ(FileRequests(), 0);
    EXPECT_FALSE(GameFileExists("sj.edb"));

    // A share named like one of the game's own archives would replace it.
    Share(12, 1, "Characters.zip", ziptest::SkinArchive("c"));
    ChooseAndApply(12, 1);
    EXPECT_EQ(Status(), unsafe);
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_EQ(FileRequests(), 0);
    EXPECT_FALSE(GameFileExists("Characters.zip"));

    // A reply without an address.
    Share(12, 3, "x.zip", ziptest::SkinArchive("x"));
    server.Route(kOutlinkPath, {{"method", "POST"}, {"body", "X_POST({\"ret\":-1})"}});
    ChooseAndApply(12, 3);
    EXPECT_EQ(Status(), WithReason(ResolveFailedText(), Gbk("服务器未给出下载地址")));

    // A share page that is gone.
    server.Route("/s/" + Tag(12, 5), {{"status", 404}, {"body", "gone"}});
    ChooseAndApply(12, 5);
    EXPECT_EQ(Status(), WithReason(ResolveFailedText(), Gbk("服务器返回 404")));
    EXPECT_TRUE(ButtonEnabled());
}

TEST_F(SkinApplyTest, RefusedDownloadEndsTheApplyVisibly) {
    // Another download holds the downloader for about eight seconds, long
    // enough for the apply to resolve its link on a slow machine.
    TempFolder elsewhere;
    server.Route("/busy", {{"bodyHex", Hex(Bytes(1200000, 7))}, {"bytesPerSecond", 150000}});
    DownloadRequest busy;
    busy.address = server.Url("/busy");
    busy.directory = elsewhere.Path();
    busy.fileName = "busy.bin";
    ASSERT_TRUE(process->downloads().Add(busy));
    Share(13, 1, "Olaf.zip", ziptest::SkinArchive("Olaf"));
    ChooseAndApply(13, 1);
    EXPECT_EQ(Status(), WithReason(DownloadFailedText(), Gbk("无法开始下载")));
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_EQ(window().pack.TimerPeriod(Gbk("时钟1")), 0);
    EXPECT_EQ(List_(), DefaultArchiveList());
    EXPECT_TRUE(WaitForDownloadToEnd(120000));
}

TEST_F(SkinApplyTest, TheApplyKeepsTheHeroAndSkinOfItsClick) {
    const Bytes archive = ziptest::SkinArchive("Pyke");
    Share(14, 2, "Pyke.zip", archive, {{"bytesPerSecond", 60000}});
    ShareSlowly(14, 2, "Pyke.zip");
    Choose(14, 2);
    host->Click(ApplyButton());
    EXPECT_FALSE(ButtonEnabled());
    Choose(15, 4);
    ASSERT_FALSE(ButtonEnabled());
    host->Click(ApplyButton());  // ignored: the button is disabled
    WaitForTheEnd();
    EXPECT_EQ(Status(), Text());  // hero 15's panel
    OpenHero(14);
    EXPECT_EQ(Status(), AppliedText(Gbk("英雄14")));
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\nPyke.zip");
    EXPECT_EQ(AppliedSkin(14), 2);
    EXPECT_EQ(AppliedSkin(15), 0);
}

TEST_F(SkinApplyTest, TheCatalogueStaysUsableWhileTheShareLinkResolves) {
    Services services = process->services();
    services.settings.connectTimeoutMs = 2000;
    services.settings.requestTimeoutMs = 3000;
    process->applier().Create(services);
    server.Route("/s/" + Tag(16, 1), {{"hang", true}});
    Choose(16, 1);
    host->Click(ApplyButton());
    // Once the share page is asked for, the catalogue must answer at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(window().heroes.HeroName(20), Gbk("英雄20"));
    EXPECT_FALSE(WaitForAppliesToEnd(0));  // still resolving
    WaitForTheEnd();
    EXPECT_EQ(Status(), WithReason(ResolveFailedText(), Gbk("连接超时")));
}

TEST_F(SkinApplyTest, ShutdownDuringADownloadRegistersNothing) {
    Share(17, 1, "Rell.zip", ziptest::SkinArchive("Rell"), {{"bytesPerSecond", 20000}});
    ASSERT_TRUE(ApplyUntilItsDownloadStarts(17, 1));
    process->Shutdown();
    EXPECT_TRUE(WaitForAppliesToEnd(120000));
    EXPECT_TRUE(WaitForDownloadToEnd(120000));
    EXPECT_EQ(List_(), DefaultArchiveList());
    EXPECT_FALSE(GameFileExists("Rell.zip"));
    ExpectNoLeftovers();
}

// Names under which Windows would open another file than the one named: each
// is refused before any download, and the list, its backup and the game's
// archives stay byte for byte as they were.
TEST_F(SkinApplyTest, HostileNamesChangeNothingInGame) {
    const std::string gameList = DefaultArchiveList() + "\r\nGameUpdate.zip";
    PutGameFile("\\Game\\ClientZips.txt", gameList);
    PutGameFile("\\Game\\ClientZips.txt.bak", gameList);
    PutGameFile("\\Game\\Aatrox.zip", "the game's own");
    std::vector<std::string> names = {
        "ClientZips.txt.",       "ClientZips.txt. .", "Aatrox.zip ",  "CLIENT~1.TXT", "CLIE~I2F.TXT",
        "ClientZips.txt::$DATA", "€/x.zip",           "€\\..\\x.zip", "CON.zip",      "a|b.zip"};
#ifdef _WIN32
    // The aliases this file system really gives the protected files.
    for (const char* file : {"ClientZips.txt", "Aatrox.zip"}) {
        const std::wstring path = platform::Cp936ToWide(game.File(Text("Game\\") + file));
        wchar_t alias[MAX_PATH];
        const DWORD length = GetShortPathNameW(path.c_str(), alias, MAX_PATH);
        ASSERT_GT(length, 0u);
        ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
        const Text aliasText = platform::WideToCp936(std::wstring(alias, length));
        names.push_back(platform::Cp936ToUtf8(aliasText.substr(aliasText.rfind('\\') + 1)));
    }
#endif
    int skin = 0;
    for (const std::string& name : names) {
        const int record = 20 + skin / 5;
        Share(record, skin % 5 + 1, name, ziptest::SkinArchive("Hostile"));
        ChooseAndApply(record, skin % 5 + 1);
        ++skin;
        EXPECT_EQ(Status(), WithReason(ResolveFailedText(), Gbk("分享的文件名不安全"))) << name;
        EXPECT_TRUE(ButtonEnabled()) << name;
        EXPECT_EQ(List_(), gameList) << name;
        EXPECT_EQ(GameFile("ClientZips.txt.bak"), gameList) << name;
        EXPECT_EQ(GameFile("Aatrox.zip"), "the game's own") << name;
    }
    EXPECT_EQ(FileRequests(), 0);
}

TEST_F(SkinApplyTest, ClearAllDuringTheDownloadStopsItAndListsNothing) {
    // The file server never answers: only a cancelled download lets the apply end.
    Share(18, 2, "Sona.zip", ziptest::SkinArchive("Sona"), {{"hang", true}});
    ASSERT_TRUE(ApplyUntilItsDownloadStarts(18, 2));

    ClearAll();
    WaitForTheEnd();
    EXPECT_TRUE(WaitForDownloadToEnd(120000));
    EXPECT_EQ(List_(), DefaultArchiveList());
    for (int r = 1; r <= 129; ++r) EXPECT_EQ(AppliedSkin(r), 0) << r;
    EXPECT_FALSE(GameFileExists("Sona.zip"));
    EXPECT_NE(Status(), AppliedText(Gbk("英雄18")));
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_EQ(window().pack.TimerPeriod(Gbk("时钟1")), 0);
    ExpectNoLeftovers();
}

TEST_F(SkinApplyTest, ClearAllWhileTheLinkResolvesLeavesNoMarkAndNoLine) {
    const Bytes archive = ziptest::SkinArchive("Taric");
    Share(19, 1, "Taric.zip", archive);
    // The share page comes slowly, so the clear-all lands while it resolves.
    ShareSlowly(19, 1, "Taric.zip");
    Choose(19, 1);
    host->Click(ApplyButton());
    ClearAll();
    WaitForTheEnd();
    EXPECT_EQ(List_(), DefaultArchiveList());
    EXPECT_EQ(AppliedSkin(19), 0);
    EXPECT_EQ(FileRequests(), 0);
    EXPECT_FALSE(GameFileExists("Taric.zip"));
    EXPECT_TRUE(ButtonEnabled());

    // The next apply is not cancelled by the last one's clear-all.
    ChooseAndApply(19, 1);
    EXPECT_EQ(List_(), DefaultArchiveList() + "\r\nTaric.zip");
    EXPECT_EQ(AppliedSkin(19), 1);
}

// A catalogue comes with marks of its own (a fresh one from the server, one
// copied from elsewhere): once it opens, they are the game's list's.
struct ProgramCatalogueTest : HeroBrowserTest {
    std::unique_ptr<Program> process;
    ui::Window* ProgramWindow() override {
        process = std::make_unique<Program>(Settings());
        return &process->window();
    }
    void TearDown() override {
        HeroBrowserTest::TearDown();
        process.reset();
    }
};

TEST_F(ProgramCatalogueTest, TheMarksFollowTheGamesListOnceTheCatalogueOpens) {
    std::vector<Hero> heroes = NumberedHeroes(129);
    heroes[4].applied = 2;
    Open(heroes);
    PutGameFile("\\Game\\ClientZips.txt", DefaultArchiveList());
    ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange(Gbk("英雄7"), 3, "S.zip", "http://s")).written);
    process->gameDirectory.Set(game.Path());
    WindowStartUpObserver(*process, Services()).CatalogueOpened();
    host->RunPosted();
    EXPECT_EQ(AppliedSkin(5), 0);
    EXPECT_EQ(AppliedSkin(7), 3);
}

}  // namespace
}  // namespace herotest
