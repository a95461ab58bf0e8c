// Downloads over the downloader as the program makes them: where the bytes
// go, the one-task rule as callers see it, and the progress line.
#include "net/BackgroundDownload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SharedFile.h"
#include "support/HttpTestServer.h"
#include "support/TempFolder.h"

namespace {

Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() & 0xFF);
    return bytes;
}

TEST(DownloadProgress, FiguresRoundHalvesAwayFromZero) {
    struct Case {
        std::int64_t bytesLastSecond;
        std::int64_t speed;
    } speeds[] = {{10240, 10}, {1535, 1}, {1536, 2}, {511, 0}, {512, 1}, {0, 0}};
    for (const Case& c : speeds) EXPECT_EQ(SpeedKibibytes(c.bytesLastSecond), c.speed) << c.bytesLastSecond;

    EXPECT_EQ(ProgressPercent(512, 1024), 50);
    EXPECT_EQ(ProgressPercent(1, 200), 1);  // 0.5 goes up
    EXPECT_EQ(ProgressPercent(1, 201), 0);
    EXPECT_EQ(ProgressPercent(1024, 1024), 100);
    // The length is not known yet: 0 %, never a division by zero.
    EXPECT_EQ(ProgressPercent(4096, 0), 0);
    EXPECT_EQ(ProgressPercent(0, 0), 0);

    EXPECT_EQ(ProgressLine(10, 50), Gbk("速度：10 Kb/s 已下载：50 %"));
}

class AddDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Ready()) GTEST_SKIP() << "no loopback server (SKINHELPER_TEST_SERVER_PORTS)";
        DownloaderSettings settings;
        settings.retryPauseMs = 50;
        downloads.Replace(settings);
    }
    void TearDown() override { EXPECT_TRUE(downloads.WaitUntilIdle(120000)); }

    // A download as the program starts one, its end going to `ended`.
    bool Add(const Text& address, const Text& directory, const Text& name,
             std::function<void(const DownloadEnd&)> ended = nullptr,
             std::int64_t maxLength = Settings().maxArchiveBytes) {
        DownloadRequest request;
        request.address = address;
        request.directory = directory;
        request.fileName = name;
        request.maxLength = maxLength;
        request.ended = std::move(ended);
        return downloads.Add(request);
    }

    void Serve(const Text& path, const Bytes& body, long long bytesPerSecond = 0) {
        server.Route(path, {{"bodyHex", Hex(body)}, {"ranges", true}, {"bytesPerSecond", bytesPerSecond}});
    }
    // The part file of a download of `address` as `name` in the folder.
    Text PartOf(const Text& address, const Text& name) const { return DownloadPartPath(folder.Path(), name, address); }
    std::string Part(const Text& address, const Text& name) const {
        return folder.Read(PartOf(address, name).substr(folder.Path().size() + 1));
    }
    bool Exists(const Text& name) const { return std::filesystem::exists(platform::NativePath(folder.File(name))); }
    bool PartExists(const Text& address, const Text& name) const {
        return std::filesystem::exists(platform::NativePath(PartOf(address, name)));
    }
    // The end step's report.
    struct Ended {
        Text downloaded;
        bool complete = false;
        Text reason;
    };
    std::function<void(const DownloadEnd&)> Into(Ended& ended) {
        return [&ended](const DownloadEnd& end) {
            ended = Ended{end.downloaded, end.complete, DownloadFailureText(end.failure)};
        };
    }

    TestServer server;
    TempFolder folder;
    BackgroundDownload downloads;
};

TEST_F(AddDownloadTest, BytesLandInThePartFileBesideTheTarget) {
    const Bytes body = RandomBytes(300000, 1);
    Serve("/f/a.zip", body);
    const Text address = server.Url("/f/a.zip");
    // A stale part of an earlier run, held by nobody, is replaced, not kept
    // beside a counter name.
    const Text part = PartOf(address, "a.zip");
    const Text partName = part.substr(folder.Path().size() + 1);
    ASSERT_EQ(part, folder.File(partName));
    ASSERT_EQ(partName.size(), 19u) << partName;  // eight hex digits of the address first
    EXPECT_EQ(partName.substr(8), "-a.zip.part");
    folder.Write(partName, "stale");
    // The directory ends with a backslash: a doubled one comes before the name.
    Ended ended;
    ASSERT_TRUE(Add("  " + address + Gbk("　"), folder.Path() + "\\", "a.zip", Into(ended)));
    ASSERT_TRUE(downloads.WaitUntilIdle(120000));
    EXPECT_EQ(Part(address, "a.zip"), std::string(body.begin(), body.end()));
    EXPECT_TRUE(ended.complete);
    EXPECT_TRUE(std::filesystem::equivalent(platform::NativePath(ended.downloaded), platform::NativePath(part)));
    EXPECT_FALSE(Exists("a.zip"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::NativePath(folder.Path())),
                            std::filesystem::directory_iterator()),
              1);  // no counter name beside it
    EXPECT_EQ(downloads.AnnouncedLength(), 300000.0);
}

// Two applies of different shares whose archives have one name, in two
// processes: each download has a part of its own, and one that another
// download holds is never removed or written by this one. The other process
// is played by a second open of the file holding the writer's lock, which
// excludes as another process's would (open-file locks, LockFileEx).
TEST_F(AddDownloadTest, PartsBelongToTheirShareAndAHeldOneIsLeftAlone) {
    const Text one = server.Url("/f/one/a.zip"), two = server.Url("/f/two/a.zip");
    EXPECT_NE(PartOf(one, "a.zip"), PartOf(two, "a.zip"));
    EXPECT_EQ(PartOf(one, "a.zip"), PartOf(" " + one + Gbk("　"), "a.zip"));
    const Bytes body = RandomBytes(50000, 8);
    Serve("/f/one/a.zip", body);
    server.Route("/f/gone/a.zip", {{"status", 404}});
    const Text gone = server.Url("/f/gone/a.zip");

    for (const Text& address : {one, gone}) {
        SCOPED_TRACE(address);
        const Text held = PartOf(address, "a.zip");
        folder.Write(held.substr(folder.Path().size() + 1), "theirs");
        platform::SharedFile theirs;
        ASSERT_EQ(theirs.Open(held), platform::FileOpenResult::Opened);
        ASSERT_EQ(theirs.TryLock(kWritingLockOffset, 1), platform::LockResult::Locked);
        EXPECT_TRUE(FileBeingDownloaded(held));
        EXPECT_FALSE(RemoveUnlessDownloading(held));

        Ended ended;
        ASSERT_TRUE(Add(address, folder.Path(), "a.zip", Into(ended)));
        ASSERT_TRUE(downloads.WaitUntilIdle(120000));
        if (address == one) {
            // Written beside the held part, under a counter name.
            EXPECT_TRUE(ended.complete);
            EXPECT_NE(ended.downloaded, held);
            EXPECT_EQ(folder.Read(ended.downloaded.substr(folder.Path().size() + 1)),
                      std::string(body.begin(), body.end()));
        } else {
            // Failed before making a file: the held part is not handed to the
            // end step, which would remove it.
            EXPECT_FALSE(ended.complete);
            EXPECT_EQ(ended.reason, Gbk("服务器返回 404"));
            EXPECT_EQ(ended.downloaded, "");
        }
        EXPECT_EQ(folder.Read(held.substr(folder.Path().size() + 1)), "theirs");

        // Let go (its process ended): the part is stale and goes.
        theirs.Close();
        EXPECT_FALSE(FileBeingDownloaded(held));
        EXPECT_TRUE(RemoveUnlessDownloading(held));
        EXPECT_FALSE(std::filesystem::exists(platform::NativePath(held)));
    }
}

TEST_F(AddDownloadTest, AddWhileATaskRunsIsRefusedAndTheTaskGoesOn) {
    const Bytes slow = RandomBytes(400000, 2);
    Serve("/f/slow.zip", slow, 100000);  // about a second over five connections
    Serve("/f/other.zip", RandomBytes(1000, 3));
    ASSERT_TRUE(Add(server.Url("/f/slow.zip"), folder.Path(), "slow.zip"));
    EXPECT_FALSE(Add(server.Url("/f/other.zip"), folder.Path(), "other.zip"));
    ASSERT_TRUE(downloads.WaitUntilIdle(120000));
    EXPECT_EQ(Part(server.Url("/f/slow.zip"), "slow.zip"), std::string(slow.begin(), slow.end()));
    EXPECT_FALSE(PartExists(server.Url("/f/other.zip"), "other.zip"));
    for (const SeenRequest& request : server.Requests())
        EXPECT_EQ(request.target.find("other"), Text::npos) << request.target;
}

TEST_F(AddDownloadTest, AddressesOfOtherFormsStartNothing) {
    const Text cases[] = {"", "   ", "gopher://" + server.HostPort() + "/f/a.zip", "http://" + server.HostPort(),
                          Gbk("分享地址无效或本解析已经失效")};
    for (const Text& address : cases) {
        EXPECT_FALSE(Add(address, folder.Path(), "a.zip")) << address;
        EXPECT_TRUE(downloads.WaitUntilIdle(0));
        EXPECT_FALSE(PartExists(address, "a.zip")) << address;
    }
}

TEST_F(AddDownloadTest, AnArchiveLargerThanTheLimitIsNeverWritten) {
    const Bytes body = RandomBytes(1000, 4);
    Serve("/f/fits.zip", body);
    Serve("/f/over.zip", RandomBytes(1001, 5));
    Ended ended;
    ASSERT_TRUE(Add(server.Url("/f/over.zip"), folder.Path(), "over.zip", Into(ended), 1000));
    ASSERT_TRUE(downloads.WaitUntilIdle(120000));
    EXPECT_FALSE(PartExists(server.Url("/f/over.zip"), "over.zip"));
    EXPECT_FALSE(ended.complete);
    EXPECT_EQ(ended.reason, Gbk("文件过大"));
    ASSERT_TRUE(Add(server.Url("/f/fits.zip"), folder.Path(), "fits.zip", nullptr, 1000));
    ASSERT_TRUE(downloads.WaitUntilIdle(120000));
    EXPECT_EQ(Part(server.Url("/f/fits.zip"), "fits.zip"), std::string(body.begin(), body.end()));
}

TEST_F(AddDownloadTest, AServerThatNeverAnswersIsGivenUpAfterTheStallLimit) {
    DownloaderSettings settings;
    settings.retryPauseMs = 50;
    settings.stallGiveUpMs = 500;
    downloads.Replace(settings);
    server.Route("/f/silent.zip", {{"hang", true}});
    ASSERT_TRUE(Add(server.Url("/f/silent.zip"), folder.Path(), "silent.zip"));
    // Without the limit the one receive alone waits 10 s, and 999 retries follow.
    ASSERT_TRUE(downloads.WaitUntilIdle(120000));
    EXPECT_FALSE(PartExists(server.Url("/f/silent.zip"), "silent.zip"));
}

TEST_F(AddDownloadTest, CancelStopsTheDownloadAndTheNextOneRuns) {
    EXPECT_TRUE(downloads.Cancel(0));  // nothing runs
    const Bytes slow = RandomBytes(400000, 6);
    Serve("/f/slow.zip", slow, 20000);  // about four seconds over five connections
    ASSERT_TRUE(Add(server.Url("/f/slow.zip"), folder.Path(), "slow.zip"));
    ASSERT_TRUE(downloads.Cancel());
    // Its completion step has returned: nothing runs any more.
    EXPECT_TRUE(downloads.WaitUntilIdle(0));
    EXPECT_LT(Part(server.Url("/f/slow.zip"), "slow.zip").size(), slow.size());

    const Bytes next = RandomBytes(5000, 7);
    Serve("/f/next.zip", next);
    ASSERT_TRUE(Add(server.Url("/f/next.zip"), folder.Path(), "next.zip"));
    ASSERT_TRUE(downloads.WaitUntilIdle(120000));
    EXPECT_EQ(Part(server.Url("/f/next.zip"), "next.zip"), std::string(next.begin(), next.end()));
}

}  // namespace
