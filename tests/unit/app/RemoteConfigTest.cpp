// The remote configuration document: its keys as the program cuts them, the
// fetch from the maker's server, and the start-up's decision on the version.
#include <thread>

#include "unit/app/RemoteTestKit.h"

namespace {

using remotetest::StartUpTest;

// Each document is converted to the program's code page before it is parsed, and so are the
// expected texts, because the keys are matched in that encoding.
TEST(RemoteConfigParse, KeysAreCutExactlyUpToTheirTerminator) {
    struct Case {
        const char* name;
        const char* document;  // UTF-8, turned into a program text
        std::int32_t version;
        const char* site;
        std::int32_t dataVersion;
        const char* link;
        const char* notice;
    };
    // A value runs from its key's "=" to the next "||", and the key may stand anywhere, even right
    // after other text as in "x版本号=1||". Without the terminator it does not count: "版本号=2" gives
    // 0. Numbers may have blanks around them and stop at the first non-digit, so "2b" gives 2 and
    // "abc" gives 0, while texts keep their spaces. One key begins with the whole of another, so
    // both orders are tried: 4 and "L" must come out either way.
    const Case cases[] = {
        {"all five",
         "版本号=2||官方网站=http://site/||广告数据是否更新=7||广告数据=http://share/s/"
         "x||更新提示=有新版本\r\n请更新||",
         2, "http://site/", 7, "http://share/s/x", "有新版本\r\n请更新"},
        {"any order, text between", "注释 更新提示=n|| 其他 广告数据=L||x版本号=1||", 1, "", 0, "L", "n"},
        {"blank, two, blank", "版本号= 2 ||", 2, "", 0, "", ""},
        {"full-width digits", "版本号=３||", 3, "", 0, "", ""},
        {"leading digits count", "版本号=2b||", 2, "", 0, "", ""},
        {"not a number", "版本号=abc||", 0, "", 0, "", ""},
        {"no terminator", "官方网站=http://site/||版本号=2", 0, "http://site/", 0, "", ""},
        {"first occurrence wins", "版本号=1||版本号=5||", 1, "", 0, "", ""},
        {"similar keys, long first", "广告数据是否更新=4||广告数据=L||", 0, "", 4, "L", ""},
        {"similar keys, short first", "广告数据=L||广告数据是否更新=4||", 0, "", 4, "L", ""},
        {"empty document", "", 0, "", 0, "", ""},
        {"values keep their spaces", "官方网站= a b ||", 0, " a b ", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RemoteConfig config = ParseRemoteConfig(Gbk(c.document));
        EXPECT_EQ(config.announcedVersion, c.version);
        EXPECT_EQ(config.officialSite, Gbk(c.site));
        EXPECT_EQ(config.adDataVersion, c.dataVersion);
        EXPECT_EQ(config.adDataLink, Gbk(c.link));
        EXPECT_EQ(config.notice, Gbk(c.notice));
    }
    // The announced number must be above 1: 2 is newer, while 1 and -9 are not.
    EXPECT_TRUE(AnnouncesNewerVersion(ParseRemoteConfig(Gbk("版本号=2||"))));
    EXPECT_FALSE(AnnouncesNewerVersion(ParseRemoteConfig(Gbk("版本号=1||"))));
    EXPECT_FALSE(AnnouncesNewerVersion(ParseRemoteConfig(Gbk("版本号=-9||"))));
}

TEST(RemoteConfigParse, AddressIsTheFixedPathOnTheMakersHost) {
    EXPECT_EQ(RemoteConfigAddress("maker.example:8080"), "http://maker.example:8080/guanggaowei/gengxin.txt");
    EXPECT_EQ(RemoteConfigAddress(""), "");
    EXPECT_EQ(RemoteConfigAddress("https://maker.example"), "https://maker.example/guanggaowei/gengxin.txt");
}

TEST_F(StartUpTest, DocumentIsFetchedFromTheMakersServer) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    // The zero byte is added as a character of its own, since a literal passed as a C string would
    // end there.
    Document(Gbk("版本号=1||官方网站=http://site/||广告数据是否更新=3||广告数据=http://share/s/a||") + '\0' +
             Gbk("更新提示=after the zero byte||"));
    const RemoteConfig config = FetchRemoteConfig(MakerHost(), HttpTimeouts());
    EXPECT_EQ(config.announcedVersion, 1);
    EXPECT_EQ(config.officialSite, "http://site/");
    EXPECT_EQ(config.adDataVersion, 3);
    EXPECT_EQ(config.adDataLink, "http://share/s/a");
    EXPECT_EQ(config.notice, "");  // the document ends at its first zero byte
    const std::vector<SeenRequest> seen = server.Requests();
    // Exactly one request: the fetch neither retries nor asks for anything else.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, server.Path("/guanggaowei/gengxin.txt"));
}

TEST_F(StartUpTest, PagesWithoutTheKeysGiveTheValuesOfAnUnreachableServer) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    struct Case {
        const char* name;
        Text body;
        int status;
    };
    const Case cases[] = {
        {"404 page", "<html><body>404 Not Found</body></html>", 404},
        // The same document stored as UTF-8: its keys are other bytes.
        {"UTF-8 document", "版本号=2||广告数据是否更新=3||广告数据=http://share/s/a||", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document(c.body, c.status);
        const RemoteConfig config = FetchRemoteConfig(MakerHost(), HttpTimeouts());
        // Zero numbers and empty texts are also what a failed fetch gives, so callers need no
        // separate error path: version 0 is never newer.
        EXPECT_EQ(config.announcedVersion, 0);
        EXPECT_EQ(config.adDataVersion, 0);
        EXPECT_EQ(config.adDataLink, "");
    }
}

// What the check reports, in order, and what it asks of the refresh.
struct RecordingObserver : StartUpObserver {
    // One entry per call, with a value from its argument, so a single vector comparison checks
    // order and content together.
    std::vector<std::string> calls;
    bool stopping = false;
    bool Stopping() override { return stopping; }
    void ConfigFetched(const RemoteConfig& config) override {
        calls.push_back("config " + std::to_string(config.adDataVersion));
    }
    void UpdateAnnounced(const RemoteConfig& config) override { calls.push_back("update " + config.notice); }
    void DownloadingCatalogue(const Text& fileName) override { calls.push_back("download " + fileName); }
    void CatalogueOpened() override { calls.push_back("opened"); }
    void AdBlockLoaded(const AdBlock& block) override { calls.push_back("ads " + block.slotTexts[0]); }
    void CatalogueHeld() override { calls.push_back("held"); }
};

TEST_F(StartUpTest, TheCheckReportsTheDocumentThenDecides) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    struct Case {
        const char* name;
        const char* document;
        bool stopping;
        std::vector<std::string> calls;
        CatalogueOutcome outcome;
        std::size_t requests;
    };
    // With version 1 and data version 0 the local catalogue is opened without a download. A newer
    // version stops after the notice, leaving the refresh Pending because it never ran. When
    // stopping is set beforehand, not even the document is requested.
    const Case cases[] = {
        {"current",
         "版本号=1||广告数据是否更新=0||",
         false,
         {"config 0", "opened", "ads " + Gbk("o链接1")},
         CatalogueOutcome::Opened,
         1},
        {"newer version",
         "版本号=2||广告数据是否更新=0||更新提示=n||",
         false,
         {"config 0", "update n"},
         CatalogueOutcome::Pending,
         1},
        {"stopping", "版本号=1||", true, {}, CatalogueOutcome::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closed before each case, so that an open catalogue can only come from the current pass.
        window().heroes.Close();
        // The server's record grows over all cases, so each one counts from here.
        const std::size_t before = server.Requests().size();
        Document(Gbk(c.document));
        PutCatalogue(remotetest::AdCatalogue(remotetest::AdFields("o")));
        RecordingObserver observer;
        observer.stopping = c.stopping;
        // The refresh gets the same observer as the check, which puts the calls of both into one
        // sequence.
        HeroDataRefresh refresh(window().heroes, Services(), observer);
        const StartUpReport report = RunStartUpChecks(Place(), refresh, observer);
        EXPECT_EQ(observer.calls, c.calls);
        EXPECT_EQ(report.catalogue.outcome, c.outcome);
        EXPECT_EQ(refresh.Wait(0).outcome, c.outcome);
        EXPECT_EQ(server.Requests().size() - before, c.requests);
    }
}

TEST_F(StartUpTest, AnEmptyMakersHostMakesNoRequest) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    // This document would announce version 2 if it were fetched, so the missing update call shows
    // that it was not read.
    Document(Gbk("版本号=2||"));
    ProgramPlace place = Place();
    place.makerHost.clear();
    RecordingObserver observer;
    HeroDataRefresh refresh(window().heroes, Services(), observer);
    const StartUpReport report = RunStartUpChecks(place, refresh, observer);
    // The configuration is still reported, with its zero values, and the check goes on. No
    // catalogue was put in the folder, hence Absent.
    EXPECT_EQ(observer.calls, std::vector<std::string>{"config 0"});
    EXPECT_FALSE(report.updateNotice);
    EXPECT_EQ(report.catalogue.outcome, CatalogueOutcome::Absent);
    EXPECT_TRUE(server.Requests().empty());
}

// Runs the window's start-up check to its end, then the window thread's tasks.
struct NoticeTest : StartUpTest {
    void RunCheck() {
        StartStartUpWorker(Place());
        // Join before running the posted tasks: by then everything the worker posted is in the
        // queue.
        JoinStartUpWorker();
        host->RunPosted();
    }
};

TEST_F(NoticeTest, ANewerVersionShowsTheNoticeAndEndsTheProgram) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    struct Case {
        int answer;
        std::vector<Text> opened;
    };
    const Case cases[] = {{6 /* Yes */, {"http://site/"}}, {7 /* No */, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The fixture lives through both answers, so the records are reset for each pass.
        boxes.clear();
        opened.clear();
        host->closed = 0;
        answer = c.answer;
        // Data version 9 and a catalogue on disk give the refresh work to do, so the checks below
        // would notice if it ran.
        Document(Gbk("版本号=2||官方网站=http://site/||广告数据是否更新=9||更新提示=请下载新版本\r\n谢谢||"));
        PutCatalogue(remotetest::AdCatalogue(remotetest::AdFields("a")));
        RunCheck();
        const std::vector<remotetest::ShownBox> shown = Boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, Gbk("请下载新版本\r\n谢谢"));
        EXPECT_EQ(shown[0].title, Gbk("发现更新"));
        EXPECT_EQ(shown[0].flags, 0x2004u);  // Yes/No, task-modal, no icon
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(host->closed, 1);
        // Nothing of the catalogue refresh ran.
        EXPECT_FALSE(window().heroes.IsOpen());
        // "none" is the fallback of StoredVersion, returned when x.ini holds no value.
        EXPECT_EQ(StoredVersion(), "none");
        EXPECT_EQ(Slot(1), Gbk("[广告位出租]"));
    }
}

TEST_F(NoticeTest, AnEmptyNoticeStillShowsTheBox) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    answer = 6;
    Document(Gbk("版本号=3||"));
    RunCheck();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "");
    EXPECT_EQ(opened, std::vector<Text>{""});  // the empty site, handed on as it is
    EXPECT_EQ(host->closed, 1);
}

// The unterminated "版本号=2" belongs here: it reads as 0, so a document cut short does not end the
// program.
TEST_F(NoticeTest, VersionsNotNewerGoOnToTheCatalogue) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    const char* const documents[] = {"版本号=1||", "版本号=0||", "官方网站=http://site/||", "版本号=2", "版本号= 1 ||"};
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        window().heroes.Close();
        boxes.clear();
        Document(Gbk(document));
        PutCatalogue(remotetest::AdCatalogue(remotetest::AdFields("b")));
        RunCheck();
        EXPECT_TRUE(Boxes().empty());
        // The counter is not reset between passes, so it must stay 0 over all five documents.
        EXPECT_EQ(host->closed, 0);
        EXPECT_TRUE(window().heroes.IsOpen());
        EXPECT_EQ(Slot(1), Gbk("b链接1"));
        // None of these documents names a data version, so 0 is stored, unlike the "none" left
        // when the program ends for an update.
        EXPECT_EQ(StoredVersion(), "0");
    }
}

// The window is not held while the maker's server accepts and never answers:
// the check returns at once, the window thread handles a click, and start-up
// completes once the request has timed out.
TEST_F(StartUpTest, ASilentServerDoesNotHoldTheWindowThread) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    // The timeouts take effect only through UseServices, which copies them into a fresh start-up;
    // setting the member alone changes nothing.
    timeouts = HttpTimeouts{5000, 3000};
    UseServices(Text());
    PutCatalogue(remotetest::AdCatalogue(remotetest::AdFields("c")));
    ProgramPlace place = Place();
    place.makerHost = "127.0.0.1:" + std::to_string(server.SilentPort());
    StartStartUpWorker(place);
    // The request cannot have been answered: the catalogue waits for it.
    EXPECT_EQ(WaitForHeroDataRefresh(0).outcome, CatalogueOutcome::Pending);
    // No catalogue is open yet, so the slot has no address and the click hands on an empty one.
    // What matters is that it is handled while the worker still waits.
    host->Click(ui::AdSlotName(2));
    EXPECT_EQ(window().pack.TextColour(ui::AdSlotName(2)), ui::kAdRestColour);
    EXPECT_EQ(opened, std::vector<Text>{""});
    window().pack.RaiseMouseEnter(ui::AdSlotName(3));
    EXPECT_EQ(window().pack.TextColour(ui::AdSlotName(3)), ui::kAdHoverColour);
    JoinStartUpWorker();
    const CatalogueReport report = WaitForHeroDataRefresh(0);
    // A request that times out counts as a document without keys: version 0 announces nothing, and
    // the local catalogue is opened.
    EXPECT_EQ(report.outcome, CatalogueOutcome::Opened);
    // The slots are filled by a task posted to the window thread, so their text changes only after
    // this.
    host->RunPosted();
    EXPECT_EQ(Slot(1), Gbk("c链接1"));
}

}  // namespace

namespace {

// Shutdown waits for the start-up worker, and the worker starts nothing once
// shutdown has begun: the document's request is in flight when the window
// closes; when it has timed out, the worker neither opens the catalogue nor
// asks for its banner pictures, and x.ini stays as it was.
TEST_F(StartUpTest, ShutdownJoinsTheStartUpWorkerWhichStartsNoNewRequest) {
    if (!server.Ready()) GTEST_SKIP() << "no loopback server";
    timeouts = HttpTimeouts{5000, 1000};
    UseServices(Text());
    server.Route("/guanggaowei/gengxin.txt", {{"hang", true}});
    // This route exists to be counted: if the worker opened the catalogue and asked for its
    // banner, the request would show up here.
    server.Route("/banner.png", {{"body", "not a picture"}});
    PutCatalogue(remotetest::AdCatalogue(remotetest::AdFields("e", {server.Url("/banner.png")})));
    StartStartUpWorker(Place());
    // Waits up to 30 seconds (3000 times 10 ms) for the request to arrive. Shutting down earlier
    // could stop the worker before it asked, and the test would miss the case in flight.
    for (int i = 0; i < 3000 && server.Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.Requests().size(), 1u);

    process->Shutdown();
    // The worker has ended before the shutdown routine returned.
    const CatalogueReport report = WaitForHeroDataRefresh(0);
    // Failed, not Pending: the worker settles the outcome even when it gives up, so nobody waiting
    // on the refresh is left hanging.
    EXPECT_EQ(report.outcome, CatalogueOutcome::Failed);
    EXPECT_EQ(report.reason, "the program ended during start-up");
    EXPECT_FALSE(window().heroes.IsOpen());
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(StoredVersion(), "none");
    // Joining again after the shutdown returns the same result instead of blocking.
    EXPECT_EQ(JoinStartUpWorker().catalogue.outcome, CatalogueOutcome::Failed);
}

}  // namespace
