// The downloader against a loopback file server of the test's own.
#include "net/Downloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "net/DownloadFailure.h"
#include "platform/CodePage.h"
#include "platform/DiskSpace.h"
#include "platform/Paths.h"
#include "platform/SharedFile.h"
#include "support/FaultServer.h"
#include "support/HttpTestServer.h"
#include "support/RawHttpServer.h"
#include "support/TempFolder.h"

namespace {

using testsupport::FileResource;
using testsupport::RawHttpServer;
using testsupport::Resource;

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // Four bytes a draw: the large files are made in debug builds too.
    for (std::size_t at = 0; at < size; at += 4) {
        const std::uint32_t draw = random();
        std::memcpy(&bytes[at], &draw, std::min<std::size_t>(4, size - at));
    }
    return bytes;
}

// Byte-for-byte equality, reported by size and first difference.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "file has " << actual.size() << " bytes, expected " << expected.size()
                                         << "; first difference at " << at;
}

struct Event {
    std::int32_t code;
    std::intptr_t arg2;
    std::int64_t arg3;
    std::intptr_t arg4;
    Text path;  // kSizeKnown's save path
    std::thread::id thread;
};

// Records the events of the tasks it starts and answers kDestinationExists.
class Recorder {
public:
    std::int32_t destinationAnswer = kSaveUnderCounterName;
    std::function<void(std::intptr_t task)> onDestinationExists;

    DownloadEventCallback Callback() {
        return [this](std::int32_t code, std::intptr_t a2, std::int64_t a3, std::intptr_t a4, std::intptr_t task) {
            Event e{code, a2, a3, a4, Text(), std::this_thread::get_id()};
            if (code == kSizeKnown) e.path = reinterpret_cast<const char*>(a4);
            std::int32_t answer = 0;
            if (code == kDestinationExists) {
                if (onDestinationExists) onDestinationExists(task);
                answer = destinationAnswer;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(e);
            changed_.notify_all();
            return answer;
        };
    }
    // Waits for kTaskEnded; false after 30 s.
    bool WaitEnded() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return Count(kTaskEnded) > 0; });
    }
    bool WaitFor(std::int32_t code) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return Count(code) > 0; });
    }
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    Event Last(std::int32_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = events_.rbegin(); it != events_.rend(); ++it)
            if (it->code == code) return *it;
        return Event{0, 0, 0, 0, Text(), std::thread::id()};
    }
    int CountOf(std::int32_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        return Count(code);
    }

private:
    int Count(std::int32_t code) const {
        int n = 0;
        for (const Event& e : events_) n += e.code == code;
        return n;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

// A task's end is delivered before the downloader is free again.
bool WaitIdle(Downloader& downloader) {
    for (int i = 0; i < 500 && downloader.Busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !downloader.Busy();
}

// The status lines of a task, from whichever thread reports them.
class StatusLog {
public:
    DownloadStatusCallback Callback() {
        return [this](const Text& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        };
    }
    int Count(const Text& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
    }
    bool AnyStartingWith(const Text& prefix) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::any_of(lines_.begin(), lines_.end(), [&](const Text& line) { return line.rfind(prefix, 0) == 0; });
    }

private:
    std::mutex mutex_;
    std::vector<Text> lines_;
};

// A loopback port nobody listens on any more: every connect is refused.
int ClosedPort() {
    RawHttpServer closed;
    if (!closed.Start()) return 0;
    const int port = closed.Port();
    closed.Stop();
    return port;
}

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    DownloaderSettings Quick() {
        DownloaderSettings s;
        s.retryPauseMs = 20;
        return s;
    }
    DownloadTask Task(const std::string& path, int connections, const Text& name = "file.bin") {
        DownloadTask task;
        task.url = server.Url(path);
        task.savePath = folder.File(name);
        task.connections = connections;
        task.connectTimeout = 5000;
        task.receiveTimeout = 5000;
        task.eventCallback = recorder.Callback();
        return task;
    }
    // A one-connection task for `url` that its own timeouts never end.
    DownloadTask Patient(const Text& url, Recorder& events, StatusLog& status) {
        DownloadTask task = Task("/x", 1);
        task.url = url;
        task.connectTimeout = 600000;
        task.receiveTimeout = 600000;
        task.eventCallback = events.Callback();
        task.statusCallback = status.Callback();
        return task;
    }
    // Request heads whose request line names `path`.
    std::vector<std::string> HeadsFor(const std::string& path) {
        std::vector<std::string> heads;
        for (const std::string& h : server.Heads())
            if (h.find(" " + path + " HTTP/1.1") != std::string::npos) heads.push_back(h);
        return heads;
    }

    TempFolder folder;
    RawHttpServer server;
    Recorder recorder;
};

TEST_F(DownloaderTest, FiveConnectionsReassembleTheFileByteForByte) {
    const std::string body = RandomBytes(1024 * 1024 + 17, 1);
    Resource resource = FileResource(body);
    // However busy the machine, every connection has asked for its part before
    // the first stream could finish and flow on into an idle one.
    resource.bodiesAfterRequests = 5;
    server.Set("/big.bin", resource);
    Downloader downloader(Quick());
    ASSERT_TRUE(downloader.AddTask(Task("/big.bin", 5)));
    ASSERT_TRUE(recorder.WaitEnded());

    EXPECT_TRUE(SameBytes(folder.Read("file.bin"), body));
    ASSERT_EQ(recorder.CountOf(kSizeKnown), 1);
    const Event size = recorder.Last(kSizeKnown);
    const Event end = recorder.Last(kTaskEnded);
    EXPECT_EQ(size.arg3, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(size.path, folder.File("file.bin"));
    EXPECT_EQ(end.arg3, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(end.arg4, 1);  // complete
    EXPECT_EQ(size.arg2, end.arg2);
    // Both on the task's control thread, never on ours.
    EXPECT_EQ(size.thread, end.thread);
    EXPECT_NE(end.thread, std::this_thread::get_id());
    EXPECT_EQ(recorder.CountOf(kTaskEnded), 1);

    // The file was split: ranged requests with distinct starts.
    const auto heads = HeadsFor("/big.bin");
    std::set<std::string> ranges;
    for (const std::string& h : heads) {
        const std::size_t at = h.find("Range: bytes=");
        if (at != std::string::npos) ranges.insert(h.substr(at, h.find("\r\n", at) - at));
    }
    EXPECT_EQ(ranges.size(), 4u);
    // The task counted as ended before its event was delivered.
    EXPECT_EQ(downloader.GetDoneLength(), 0);
    EXPECT_EQ(downloader.GetSpeed(), 0);
    EXPECT_FALSE(downloader.Busy());
}

TEST_F(DownloaderTest, TheEndCallbackFindsTheDownloaderFreeAndStartsTheNextTask) {
    const std::string first = RandomBytes(300 * 1024, 11);
    const std::string second = RandomBytes(200 * 1024, 12);
    server.Set("/first.bin", FileResource(first));
    server.Set("/second.bin", FileResource(second));
    Recorder next, third;
    struct Seen {
        bool busy = true;
        std::int64_t done = -1, speed = -1;
        bool added = false;
    } seen;
    const DownloadEventCallback record = recorder.Callback();
    Downloader downloader(Quick());  // after what its threads use: destroyed, and joined, first
    DownloadTask task = Task("/first.bin", 3, "first.bin");
    task.eventCallback = [&](std::int32_t code, std::intptr_t a2, std::int64_t a3, std::intptr_t a4, std::intptr_t t) {
        if (code == kTaskEnded) {
            seen.busy = downloader.Busy();
            seen.done = downloader.GetDoneLength();
            seen.speed = downloader.GetSpeed();
            DownloadTask following = Task("/second.bin", 3, "second.bin");
            following.eventCallback = next.Callback();
            seen.added = downloader.AddTask(following);
        }
        return record(code, a2, a3, a4, t);
    };
    ASSERT_TRUE(downloader.AddTask(task));
    ASSERT_TRUE(recorder.WaitEnded());
    EXPECT_FALSE(seen.busy);
    EXPECT_EQ(seen.done, 0);
    EXPECT_EQ(seen.speed, 0);
    ASSERT_TRUE(seen.added);
    ASSERT_TRUE(next.WaitEnded());
    EXPECT_EQ(next.Last(kTaskEnded).arg4, 1);
    EXPECT_TRUE(SameBytes(folder.Read("first.bin"), first));
    EXPECT_TRUE(SameBytes(folder.Read("second.bin"), second));
    // A third task joins the first task's thread, which has returned by now
    // or is about to; the destructor joins the rest.
    DownloadTask last = Task("/first.bin", 1, "third.bin");
    last.eventCallback = third.Callback();
    ASSERT_TRUE(WaitIdle(downloader));
    ASSERT_TRUE(downloader.AddTask(last));
    ASSERT_TRUE(third.WaitEnded());
    EXPECT_TRUE(SameBytes(folder.Read("third.bin"), first));
}

// Receives under Wine run at about 20 MB/s: a smaller file keeps the run short there.
#ifdef _WIN32
constexpr std::size_t kLargeFile = 8u * 1024 * 1024;
#else
constexpr std::size_t kLargeFile = 64u * 1024 * 1024;
#endif

TEST_F(DownloaderTest, LargeFileOverFiveConnectionsIsByteIdentical) {
    const std::string body = RandomBytes(kLargeFile, 21);
    Resource resource = FileResource(body);
    // Each response at half the file a second, and none before all five
    // connections have asked: all five are at work together.
    resource.bytesPerSecond = static_cast<std::int64_t>(kLargeFile / 2);
    resource.bodiesAfterRequests = 5;
    server.Set("/large.bin", resource);
    Downloader downloader(Quick());
    ASSERT_TRUE(downloader.AddTask(Task("/large.bin", 5)));
    ASSERT_TRUE(recorder.WaitEnded());

    EXPECT_TRUE(SameBytes(folder.Read("file.bin"), body));
    EXPECT_EQ(recorder.Last(kSizeKnown).arg3, static_cast<std::int64_t>(kLargeFile));
    EXPECT_EQ(recorder.Last(kTaskEnded).arg3, static_cast<std::int64_t>(kLargeFile));
    EXPECT_EQ(recorder.Last(kTaskEnded).arg4, 1);
    std::set<std::string> ranges;
    for (const std::string& h : HeadsFor("/large.bin")) {
        const std::size_t at = h.find("Range: bytes=");
        if (at != std::string::npos) ranges.insert(h.substr(at, h.find("\r\n", at) - at));
    }
    EXPECT_GE(ranges.size(), 4u);  // the four parts after the first, at least
}

TEST_F(DownloaderTest, DropsAtRandomOffsetsAreRetriedToTheSameBytes) {
    const std::size_t size = kLargeFile / 4;
    const std::string body = RandomBytes(size, 22);
    Resource resource = FileResource(body);
    // One cut in each of 48 slices of the file, at a seeded random place: the
    // same cuts every run. In ascending order, so each response is cut at the
    // first cut past its start, inside the part its connection still needs.
    std::mt19937_64 random(23);
    const std::size_t slice = size / 48;
    for (std::size_t i = 0; i < 48; ++i)
        resource.dropAt.push_back(static_cast<std::int64_t>(i * slice + 1 + random() % (slice - 1)));
    server.Set("/drops.bin", resource);
    Downloader downloader(Quick());
    ASSERT_TRUE(downloader.AddTask(Task("/drops.bin", 5)));
    ASSERT_TRUE(recorder.WaitEnded());

    EXPECT_TRUE(SameBytes(folder.Read("file.bin"), body));
    EXPECT_EQ(recorder.Last(kTaskEnded).arg4, 1);
    EXPECT_GT(HeadsFor("/drops.bin").size(), 5u);  // cut connections came back
}

TEST_F(DownloaderTest, ServerThatStopsMidWayEndsIncomplete) {
    const std::string body = RandomBytes(2 * 1024 * 1024, 24);
    Resource slow = FileResource(body);
    slow.bytesPerSecond = 256 * 1024;
    server.Set("/stops.bin", slow);
    DownloaderSettings settings = Quick();
    settings.retryCount = 3;  // the server never comes back
    Downloader downloader(settings);
    ASSERT_TRUE(downloader.AddTask(Task("/stops.bin", 3)));
    ASSERT_TRUE(recorder.WaitFor(kSizeKnown));
    std::int64_t done = 0;
    for (int i = 0; i < 500 && (done = downloader.GetDoneLength()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(done, 0);
    server.Stop();

    ASSERT_TRUE(recorder.WaitEnded());
    const Event end = recorder.Last(kTaskEnded);
    EXPECT_EQ(end.arg4, 0);                                       // incomplete
    EXPECT_EQ(end.arg3, static_cast<std::int64_t>(body.size()));  // not stopped by us: the file length
    EXPECT_EQ(recorder.CountOf(kTaskEnded), 1);
    EXPECT_FALSE(SameBytes(folder.Read("file.bin"), body));
}

TEST_F(DownloaderTest, RequestLinesOnTheWire) {
    const std::string body = RandomBytes(300 * 1024, 2);
    Resource resource = FileResource(body);
    resource.bodiesAfterRequests = 2;  // the second connection starts before the first is through
    server.Set("/d/skin.zip", resource);
    Recorder second;  // before the downloader, whose threads call it until it is destroyed
    Downloader downloader(Quick());
    DownloadTask task = Task("/d/skin.zip", 2);
    ASSERT_TRUE(downloader.AddTask(task));
    ASSERT_TRUE(recorder.WaitEnded());
    EXPECT_TRUE(SameBytes(folder.Read("file.bin"), body));

    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    const std::string common = "Host: " + host + "\r\nAccept: */*\r\nReferer: http://" + host +
                               "/d\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n";
    const std::string tail = "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    const auto heads = HeadsFor("/d/skin.zip");
    ASSERT_EQ(heads.size(), 2u);
    std::set<std::string> seen(heads.begin(), heads.end());
    EXPECT_EQ(seen.count("GET /d/skin.zip HTTP/1.1\r\n" + common + tail), 1u) << heads[0] << heads[1];
    EXPECT_EQ(seen.count("GET /d/skin.zip HTTP/1.1\r\n" + common + "Range: bytes=153600-\r\n" + tail), 1u)
        << heads[0] << heads[1];

    // A Referer of the task's own replaces the default.
    task.referer = "http://elsewhere.example/page";
    task.connections = 1;
    task.savePath = folder.File("again.bin");
    task.eventCallback = second.Callback();
    ASSERT_TRUE(WaitIdle(downloader));
    ASSERT_TRUE(downloader.AddTask(task));
    ASSERT_TRUE(second.WaitEnded());
    EXPECT_NE(server.Heads().back().find("\r\nReferer: http://elsewhere.example/page\r\n"), std::string::npos);
}

TEST_F(DownloaderTest, ServerIgnoringRangesFallsBackToOneStream) {
    const std::string body = RandomBytes(1024 * 1024, 3);
    // Slow enough that the ranged connections are asked before the first is through.
    Resource resource = FileResource(body);
    resource.bytesPerSecond = 2 * 1024 * 1024;
    resource.ranges = false;
    server.Set("/plain.bin", resource);
    resource.ranges = true;
    resource.wrongRange = true;  // 206, but not the part asked for
    server.Set("/wrong.bin", resource);
    for (const char* path : {"/plain.bin", "/wrong.bin"}) {
        Recorder local;
        Downloader downloader(Quick());
        DownloadTask task = Task(path, 5, Text(path + 1));
        task.eventCallback = local.Callback();
        ASSERT_TRUE(downloader.AddTask(task));
        ASSERT_TRUE(local.WaitEnded());
        EXPECT_TRUE(SameBytes(folder.Read(path + 1), body)) << path;
        EXPECT_EQ(local.Last(kTaskEnded).arg4, 1) << path;
        // The first stream plus the refused ones and at most one replacement each.
        EXPECT_LE(HeadsFor(path).size(), 10u) << path;
    }
}

TEST_F(DownloaderTest, StatusesThatEndTheTask) {
    server.Set("/nolength.bin", [] {
        Resource r = FileResource("abcdef");
        r.noLength = true;
        return r;
    }());
    server.Set("/gone.bin", [] {
        Resource r = FileResource("x");
        r.status = 410;
        return r;
    }());
    for (const char* path : {"/missing.bin", "/gone.bin", "/nolength.bin"}) {
        Recorder local;
        Downloader downloader(Quick());
        DownloadTask task = Task(path, 5);
        task.eventCallback = local.Callback();
        ASSERT_TRUE(downloader.AddTask(task));
        ASSERT_TRUE(local.WaitEnded()) << path;
        EXPECT_EQ(local.CountOf(kSizeKnown), 0) << path;
        EXPECT_EQ(local.Last(kTaskEnded).arg4, 0) << path;
        EXPECT_EQ(HeadsFor(path).size(), 1u) << path;  // never retried
    }
}

TEST_F(DownloaderTest, EmptyFileCompletes) {
    server.Set("/empty.bin", FileResource(""));
    folder.Write("file.bin", "stale");  // answered 0: saved beside it
    Downloader downloader(Quick());
    ASSERT_TRUE(downloader.AddTask(Task("/empty.bin", 5)));
    ASSERT_TRUE(recorder.WaitEnded());
    EXPECT_EQ(recorder.Last(kSizeKnown).arg3, 0);
    EXPECT_EQ(recorder.Last(kTaskEnded).arg4, 1);
    EXPECT_TRUE(std::filesystem::exists(platform::NativePath(folder.File("file(1).bin"))));
    EXPECT_EQ(folder.Read("file(1).bin"), "");
    EXPECT_EQ(folder.Read("file.bin"), "stale");
}

TEST_F(DownloaderTest, RedirectsAreFollowedAndBounded) {
    const std::string body = RandomBytes(200 * 1024, 4);
    server.Set("/real.bin", FileResource(body));
    Resource moved;
    moved.status = 301;
    moved.location = server.Url("/real.bin");
    server.Set("/moved.bin", moved);
    moved.status = 302;
    moved.location = "/moved.bin";  // path only: the same server
    server.Set("/found.bin", moved);
    moved.location = "/loop.bin";
    server.Set("/loop.bin", moved);

    Recorder loop;
    Downloader downloader(Quick());
    ASSERT_TRUE(downloader.AddTask(Task("/found.bin", 3)));
    ASSERT_TRUE(recorder.WaitEnded());
    EXPECT_TRUE(SameBytes(folder.Read("file.bin"), body));
    EXPECT_EQ(recorder.Last(kTaskEnded).arg4, 1);

    DownloadTask task = Task("/loop.bin", 1, "loop.bin");
    task.eventCallback = loop.Callback();
    ASSERT_TRUE(WaitIdle(downloader));
    ASSERT_TRUE(downloader.AddTask(task));
    ASSERT_TRUE(loop.WaitEnded());
    EXPECT_EQ(loop.Last(kTaskEnded).arg4, 0);
    EXPECT_LE(HeadsFor("/loop.bin").size(), 10u);
}

TEST_F(DownloaderTest, DroppedAndStalledConnectionsAreRetried) {
    const std::string body = RandomBytes(1024 * 1024, 5);
    Resource resource = FileResource(body);
    resource.dropAt = {1000, 100000, 333333, 700001, 1048000};
    resource.stallAt = {500000};
    server.Set("/flaky.bin", resource);
    Downloader downloader(Quick());
    DownloadTask task = Task("/flaky.bin", 3);
    task.receiveTimeout = 300;
    ASSERT_TRUE(downloader.AddTask(task));
    ASSERT_TRUE(recorder.WaitEnded());
    EXPECT_TRUE(SameBytes(folder.Read("file.bin"), body));
    EXPECT_EQ(recorder.Last(kTaskEnded).arg4, 1);
}

TEST_F(DownloaderTest, NetworkFailuresStopAfterTheRetryCount) {
    const int port = ClosedPort();
    ASSERT_NE(port, 0);
    DownloaderSettings settings = Quick();
    settings.retryCount = 2;
    StatusLog status;
    Downloader downloader(settings);
    DownloadTask task = Task("/x", 1);
    task.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    task.statusCallback = status.Callback();
    ASSERT_TRUE(downloader.AddTask(task));
    ASSERT_TRUE(recorder.WaitEnded());
    EXPECT_EQ(recorder.CountOf(kSizeKnown), 0);
    EXPECT_EQ(status.Count("retry 2"), 1);
    EXPECT_EQ(status.Count("retry 3"), 0);
}

TEST_F(DownloaderTest, OneTaskAtATimeAndOnlyAcceptedAddresses) {
    Resource slow = FileResource(RandomBytes(400 * 1024, 6));
    slow.bytesPerSecond = 400 * 1024;
    server.Set("/slow.bin", slow);
    Recorder refused, second, ftp;
    Downloader downloader(Quick());

    for (const Text& url : {Text("gopher://127.0.0.1/x.bin"), Text("http://127.0.0.1"), Text(""),
                            Text("not an address"), Text("http://127.0.0.1:99999/x")}) {
        DownloadTask task = Task("/x", 1);
        task.url = url;
        task.eventCallback = refused.Callback();
        EXPECT_FALSE(downloader.AddTask(task)) << url;
    }

    ASSERT_TRUE(downloader.AddTask(Task("/slow.bin", 2)));
    DownloadTask other = Task("/slow.bin", 1, "other.bin");
    other.eventCallback = second.Callback();
    EXPECT_FALSE(downloader.AddTask(other));
    EXPECT_TRUE(downloader.Busy());
    ASSERT_TRUE(recorder.WaitEnded());
    EXPECT_TRUE(SameBytes(folder.Read("file.bin"), slow.body));  // the running task was unaffected
    // Free again once the end has been delivered.
    ASSERT_TRUE(WaitIdle(downloader));
    EXPECT_TRUE(downloader.AddTask(other));
    ASSERT_TRUE(second.WaitEnded());
    EXPECT_EQ(refused.Events().size(), 0u);

    // FTP is accepted by form and ends at once, incomplete.
    DownloadTask task = Task("/x", 1, "ftp.bin");
    task.url = "ftp://127.0.0.1/a.zip";
    task.eventCallback = ftp.Callback();
    ASSERT_TRUE(WaitIdle(downloader));
    ASSERT_TRUE(downloader.AddTask(task));
    ASSERT_TRUE(ftp.WaitEnded());
    EXPECT_EQ(ftp.CountOf(kSizeKnown), 0);
    EXPECT_EQ(ftp.Last(kTaskEnded).arg4, 0);
}

TEST_F(DownloaderTest, DestinationExistsAnswers) {
    const std::string body = RandomBytes(100 * 1024, 7);
    server.Set("/sj.edb", FileResource(body));
    folder.Write("sj.edb", "old");
    folder.Write("sj(1).edb", "taken");

    {  // 0: a free counter name; the existing files stay as they were
        Downloader downloader(Quick());
        ASSERT_TRUE(downloader.AddTask(Task("/sj.edb", 2, "sj.edb")));
        ASSERT_TRUE(recorder.WaitEnded());
        EXPECT_TRUE(SameBytes(folder.Read("sj(2).edb"), body));
        EXPECT_EQ(folder.Read("sj.edb"), "old");
        EXPECT_EQ(folder.Read("sj(1).edb"), "taken");
        const Event exists = recorder.Last(kDestinationExists);
        EXPECT_EQ(exists.arg2, 3);  // size of the existing file
        EXPECT_EQ(exists.arg3, static_cast<std::int64_t>(body.size()));
        // On the connection's thread, before the size is reported on the control thread.
        EXPECT_NE(exists.thread, recorder.Last(kSizeKnown).thread);
        EXPECT_EQ(recorder.Last(kSizeKnown).path, folder.File("sj(2).edb"));
    }
    {  // 1: abandoned, nothing written
        Recorder local;
        local.destinationAnswer = kAbandonTask;
        Downloader downloader(Quick());
        DownloadTask task = Task("/sj.edb", 2, "sj.edb");
        task.eventCallback = local.Callback();
        ASSERT_TRUE(downloader.AddTask(task));
        ASSERT_TRUE(local.WaitEnded());
        EXPECT_EQ(local.Last(kTaskEnded).arg4, 0);
        EXPECT_EQ(folder.Read("sj.edb"), "old");
        EXPECT_FALSE(std::filesystem::exists(platform::NativePath(folder.File("sj(3).edb"))));
    }
    {  // 0 with every counter name taken: the task fails and writes nothing
        TempFolder crowded;
        crowded.Write("sj.edb", "old");
        for (int n = 1; n <= 99; ++n) crowded.Write("sj(" + std::to_string(n) + ").edb", "taken");
        Recorder local;
        Downloader downloader(Quick());
        DownloadTask task = Task("/sj.edb", 2, "sj.edb");
        task.savePath = crowded.File("sj.edb");
        task.eventCallback = local.Callback();
        ASSERT_TRUE(downloader.AddTask(task));
        ASSERT_TRUE(local.WaitEnded());
        EXPECT_EQ(local.Last(kTaskEnded).arg4, 0);
        EXPECT_EQ(crowded.Read("sj(99).edb"), "taken");
        EXPECT_FALSE(std::filesystem::exists(platform::NativePath(crowded.File("sj(100).edb"))));
    }
    {  // 2: the callback names the file
        Recorder local;
        Downloader downloader(Quick());
        local.destinationAnswer = kCallbackRenamed;
        local.onDestinationExists = [&](std::intptr_t task) {
            EXPECT_TRUE(downloader.RenameTask(task, folder.File("renamed.edb")));
        };
        DownloadTask task = Task("/sj.edb", 2, "sj.edb");
        task.eventCallback = local.Callback();
        ASSERT_TRUE(downloader.AddTask(task));
        ASSERT_TRUE(local.WaitEnded());
        EXPECT_TRUE(SameBytes(folder.Read("renamed.edb"), body));
        EXPECT_EQ(folder.Read("sj.edb"), "old");
    }
}

TEST_F(DownloaderTest, ReleaseStopsARunningTask) {
    Resource slow = FileResource(RandomBytes(4 * 1024 * 1024, 8));
    slow.bytesPerSecond = 200 * 1024;
    server.Set("/slow.bin", slow);
    auto downloader = std::make_unique<Downloader>(Quick());
    ASSERT_TRUE(downloader->AddTask(Task("/slow.bin", 3)));
    ASSERT_TRUE(recorder.WaitFor(kSizeKnown));
    std::int64_t done = 0;
    for (int i = 0; i < 200 && (done = downloader->GetDoneLength()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(done, 0);
    EXPECT_GT(downloader->GetSpeed(), 0);

    downloader->Release();
    // Every connection was stopped within the stop wait and the end delivered.
    EXPECT_EQ(recorder.CountOf(kTaskEnded), 1);
    const Event end = recorder.Last(kTaskEnded);
    EXPECT_EQ(end.arg4, 0);
    EXPECT_GT(end.arg3, 0);
    EXPECT_LT(end.arg3, static_cast<std::int64_t>(slow.body.size()));  // bytes done, not the length
    EXPECT_FALSE(downloader->AddTask(Task("/slow.bin", 1, "after.bin")));
    downloader.reset();
}

// A bandwidth limit's clock that moves only when a connection sleeps on it:
// the limit is checked in its own seconds, without waiting them out.
class SleptClock : public PaceClock {
public:
    std::uint64_t NowMs() override { return now_; }
    void Sleep(int ms) override {
        now_ += static_cast<std::uint64_t>(ms);
        std::this_thread::sleep_for(std::chrono::microseconds(100));  // let the other connections run
    }

private:
    std::atomic<std::uint64_t> now_{0};
};

TEST_F(DownloaderTest, BandwidthLimitIsSharedByTheConnections) {
    const std::string body = RandomBytes(300 * 1024, 9);
    server.Set("/limited.bin", FileResource(body));
    struct Case {
        std::int32_t limit;
        bool sleeps;
    } cases[] = {
        // 50 KiB a connection a second: three connections take 150 KiB in
        // their first second, so one at least sleeps out its second.
        {150 * 1024, true},
        // Each connection's share is the whole file: nobody ever sleeps.
        {900 * 1024, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        auto clock = std::make_shared<SleptClock>();
        DownloaderSettings settings = Quick();
        settings.paceClock = clock;
        Recorder local;
        Downloader downloader(settings);
        DownloadTask task = Task("/limited.bin", 3);
        task.bandwidthLimit = c.limit;
        task.eventCallback = local.Callback();
        ASSERT_TRUE(downloader.AddTask(task));
        ASSERT_TRUE(local.WaitEnded());
        EXPECT_TRUE(SameBytes(folder.Read("file.bin"), body));
        if (c.sleeps)
            EXPECT_GE(clock->NowMs(), 1000u);
        else
            EXPECT_EQ(clock->NowMs(), 0u);
        ASSERT_TRUE(WaitIdle(downloader));
        std::filesystem::remove(platform::NativePath(folder.File("file.bin")));
    }
}

TEST_F(DownloaderTest, SavePathEndingInABackslashAndProxy) {
    const std::string body = RandomBytes(70 * 1024, 10);
    server.Set("/files/pack.zip", FileResource(body));
    Recorder proxied;
    Downloader downloader(Quick());
    DownloadTask task = Task("/files/pack.zip?v=2", 1);
    task.savePath = folder.Path() + "\\";
    ASSERT_TRUE(downloader.AddTask(task));
    ASSERT_TRUE(recorder.WaitEnded());
    EXPECT_TRUE(SameBytes(folder.Read("pack.zip"), body));

    // Through a proxy: the request line names the whole address; the host
    // itself is never resolved.
    task = Task("/files/pack.zip", 1, "via.zip");
    task.url = "http://files.invalid/files/pack.zip";
    task.savePath = folder.Path() + "\\\\via.zip";  // a doubled backslash still lands in the folder
    task.proxy = "127.0.0.1:" + std::to_string(server.Port());
    task.eventCallback = proxied.Callback();
    ASSERT_TRUE(WaitIdle(downloader));
    ASSERT_TRUE(downloader.AddTask(task));
    ASSERT_TRUE(proxied.WaitEnded());
    EXPECT_TRUE(SameBytes(folder.Read("via.zip"), body));
    EXPECT_EQ(
        server.Heads().back().rfind("GET http://files.invalid/files/pack.zip HTTP/1.1\r\nHost: files.invalid\r\n", 0),
        0u);
}

TEST_F(DownloaderTest, ATaskThatReceivesNothingForTheStallLimitEndsIncomplete) {
    const int port = ClosedPort();
    ASSERT_NE(port, 0);
    Resource silent;
    silent.hang = true;
    server.Set("/silent.bin", silent);
    const std::string body = RandomBytes(300 * 1024, 31);
    Resource stalls = FileResource(body);
    stalls.stallAt = {100 * 1024};  // once: a retry would finish the file
    server.Set("/stalls.bin", stalls);

    struct Case {
        const char* name;
        Text url;
        bool sizeKnown;
    } cases[] = {
        {"dead server, retried", "http://127.0.0.1:" + std::to_string(port) + "/x", false},
        {"silent server", server.Url("/silent.bin"), false},
        {"stalls mid-file", server.Url("/stalls.bin"), true},
    };
    for (const Case& c : cases) {
        DownloaderSettings settings = Quick();
        settings.stallGiveUpMs = 1000;
        Recorder local;
        StatusLog status;
        Downloader downloader(settings);
        // Only the stall limit can end these tasks.
        ASSERT_TRUE(downloader.AddTask(Patient(c.url, local, status))) << c.name;
        ASSERT_TRUE(local.WaitEnded()) << c.name;
        EXPECT_EQ(local.Last(kTaskEnded).arg4, 0) << c.name;
        EXPECT_EQ(local.CountOf(kSizeKnown), c.sizeKnown ? 1 : 0) << c.name;
        if (c.sizeKnown) {
            EXPECT_EQ(local.Last(kTaskEnded).arg3, static_cast<std::int64_t>(body.size())) << c.name;
        }
        EXPECT_EQ(status.Count("no data for 1000 ms"), 1) << c.name;
    }
}

TEST_F(DownloaderTest, AnnouncedLengthsBeyondTheLimitOrTheFreeSpaceCreateNoFile) {
    server.Set("/k.bin", FileResource(std::string(1000, 'k')));
    Resource huge = FileResource("tiny");
    huge.announcedLength = 100000000000000000;  // 100 PB: more than any volume holds
    server.Set("/huge.bin", huge);
    ASSERT_GT(platform::FreeDiskBytes(folder.Path()), 0);

    struct Case {
        const char* path;
        std::int64_t maxLength;
        bool accepted;
        const char* status;  // the line that says why, when refused
    } cases[] = {
        {"/k.bin", 999, false, "too large: 1000 bytes announced, at most 999"},
        {"/k.bin", 1000, true, ""},
        {"/k.bin", 0, true, ""},
        {"/huge.bin", 0, false, "not enough free space"},
    };
    for (const Case& c : cases) {
        TempFolder target;
        Recorder local;
        StatusLog status;
        Downloader downloader(Quick());
        DownloadTask task = Task(c.path, 5);
        task.savePath = target.File("file.bin");
        task.maxLength = c.maxLength;
        task.eventCallback = local.Callback();
        task.statusCallback = status.Callback();
        const std::string label = std::string(c.path) + " at most " + std::to_string(c.maxLength);
        ASSERT_TRUE(downloader.AddTask(task)) << label;
        ASSERT_TRUE(local.WaitEnded()) << label;
        EXPECT_EQ(local.Last(kTaskEnded).arg4, c.accepted ? 1 : 0) << label;
        EXPECT_EQ(std::filesystem::exists(platform::NativePath(target.File("file.bin"))), c.accepted) << label;
        if (c.accepted) continue;
        EXPECT_EQ(local.CountOf(kSizeKnown), 0) << label;
        EXPECT_EQ(local.Last(kTaskEnded).arg3, 0) << label;
        EXPECT_TRUE(status.AnyStartingWith(c.status)) << label;
    }
}

TEST_F(DownloaderTest, ReleaseEndsConnectionsThatWaitOnTheNetwork) {
    Resource silent;
    silent.hang = true;
    server.Set("/silent.bin", silent);
    const int port = ClosedPort();
    ASSERT_NE(port, 0);

    // Each case waits until the task is where its name says: the request
    // taken, the first retry's pause begun, or the connection made.
    struct Case {
        const char* name;
        Text url;
        Text seen;  // a status line that starts so, or else the request taken
    } cases[] = {
        {"waiting for an answer", server.Url("/silent.bin"), ""},
        {"pausing before a retry", "http://127.0.0.1:" + std::to_string(port) + "/x", "retry 1"},
        // A server that takes the connection and never answers the TLS hello.
        {"in a TLS handshake", "https://localhost:" + std::to_string(server.SilentPort()) + "/x",
         "connecting localhost"},
    };
    for (const Case& c : cases) {
        DownloaderSettings settings = Quick();
        settings.retryPauseMs = 600000;
        settings.stallGiveUpMs = 0;
        Recorder local;
        StatusLog status;
        {
            Downloader downloader(settings);
            const std::size_t asked = HeadsFor("/silent.bin").size();
            ASSERT_TRUE(downloader.AddTask(Patient(c.url, local, status))) << c.name;
            bool waiting = false;
            for (int i = 0; i < 3000 && !waiting; ++i) {
                waiting = c.seen.empty() ? HeadsFor("/silent.bin").size() > asked : status.AnyStartingWith(c.seen);
                if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ASSERT_TRUE(waiting) << c.name;
            // A connection to a listening port is made at once; the hello is out soon after.
            if (c.seen == "connecting localhost") std::this_thread::sleep_for(std::chrono::milliseconds(200));
            downloader.Release();
            // Release returned: the end was delivered and every thread joined.
            EXPECT_EQ(local.CountOf(kTaskEnded), 1) << c.name;
            EXPECT_EQ(local.Last(kTaskEnded).arg4, 0) << c.name;
        }
        EXPECT_EQ(local.CountOf(kTaskEnded), 1) << c.name;
    }
}

// Over TLS, on the test run's server (in this process natively, the run's
// own under Wine) with its ports for each certificate. Routes are JSON here:
// under Wine they travel to the server.
class DownloaderTlsTest : public DownloaderTest {
protected:
    // Under Wine the test authority is trusted through the prefix's store.
    static void SetUpTestSuite() { HoldTestAuthority(); }
    static void TearDownTestSuite() { ReleaseTestAuthority(); }
    void SetUp() override {
        DownloaderTest::SetUp();
        ASSERT_TRUE(tls.Ready());
        ASSERT_NE(tls.TlsPort(), 0) << "the test run's server speaks TLS";
        ASSERT_TRUE(TestAuthorityTrusted());
    }
    // Requests that named `path` (under this test's prefix).
    std::size_t RequestsFor(const std::string& path) const {
        std::size_t n = 0;
        for (const SeenRequest& request : tls.Requests()) n += request.target == tls.Path(path);
        return n;
    }
    static nlohmann::json File() { return {{"ranges", true}, {"contentType", ""}}; }
    static nlohmann::json Moved(const std::string& location) {
        return {{"status", 302}, {"location", location}, {"contentType", ""}};
    }

    TestServer tls;
};

TEST_F(DownloaderTlsTest, FilesArriveByteForByte) {
    const std::string large = RandomBytes(kLargeFile, 31);
    const std::string small = RandomBytes(1024 * 1024 + 5, 32);
    // Each response at half the file a second, none before all five
    // connections have asked: all five carry TLS at once.
    nlohmann::json fiveAtOnce = File();
    fiveAtOnce["bytesPerSecond"] = kLargeFile / 2;
    fiveAtOnce["bodiesAfterRequests"] = 5;
    tls.RouteBody("/large.bin", large, fiveAtOnce);
    // Cut at seeded random offsets, closed cleanly (close_notify): retried.
    nlohmann::json drops = File();
    std::mt19937_64 random(33);
    const std::size_t slice = small.size() / 16;
    for (std::size_t i = 0; i < 16; ++i) drops["dropAt"].push_back(i * slice + 1 + random() % (slice - 1));
    tls.RouteBody("/drops.bin", small, drops);
    nlohmann::json noRanges = File();
    noRanges["ranges"] = false;
    noRanges["bytesPerSecond"] = 2 * 1024 * 1024;
    tls.RouteBody("/noranges.bin", small, noRanges);
    tls.RouteBody("/small.bin", small, File());
    tls.Route("/tohttps.bin", Moved(tls.TlsUrl("/small.bin")));
    tls.Route("/relative.bin", Moved(tls.Path("/small.bin")));  // path only: stays on https

    struct Case {
        std::string url;
        const std::string* body;
        int connections;
    };
    const Case cases[] = {
        {tls.TlsUrl("/large.bin"), &large, 5},    {tls.TlsUrl("/drops.bin"), &small, 5},
        {tls.TlsUrl("/noranges.bin"), &small, 5}, {tls.Url("/tohttps.bin"), &small, 3},
        {tls.TlsUrl("/relative.bin"), &small, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        Recorder local;
        Downloader downloader(Quick());
        const Text name = "f" + std::to_string(++n) + ".bin";
        DownloadTask task = Task("/", c.connections, name);
        task.url = c.url;
        task.eventCallback = local.Callback();
        ASSERT_TRUE(downloader.AddTask(task)) << c.url;
        ASSERT_TRUE(local.WaitEnded()) << c.url;
        EXPECT_TRUE(SameBytes(folder.Read(name), *c.body)) << c.url;
        EXPECT_EQ(local.Last(kTaskEnded).arg4, 1) << c.url;
    }
    // The cut connections came back; the one stream of the server that
    // ignores ranges plus the refused ranged ones.
    EXPECT_GT(RequestsFor("/drops.bin"), 5u);
    EXPECT_LE(RequestsFor("/noranges.bin"), 10u);
    // Each redirect was asked once: the later connections went straight to
    // where it led, in that scheme (a relative one stayed on https).
    EXPECT_EQ(RequestsFor("/tohttps.bin"), 1u);
    EXPECT_EQ(RequestsFor("/relative.bin"), 1u);
}

// Bytes asked for over https never come over plain http: a redirect there,
// at once or after a hop, ends the task with its reason, and nothing is
// asked of the plain address.
TEST_F(DownloaderTlsTest, ARedirectFromHttpsToHttpEndsTheTask) {
    tls.RouteBody("/plain.bin", RandomBytes(64 * 1024, 35), File());
    tls.Route("/tohttp.bin", Moved(tls.Url("/plain.bin")));
    tls.Route("/relative.bin", Moved(tls.Path("/tohttp.bin")));
    tls.Route("/up.bin", Moved(tls.TlsUrl("/tohttp.bin")));  // http, https, then http again
    const std::string cases[] = {tls.TlsUrl("/tohttp.bin"), tls.TlsUrl("/relative.bin"), tls.Url("/up.bin")};
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        Recorder local;
        StatusLog status;
        Downloader downloader(Quick());
        DownloadTask task = Task("/", 5, "bad.bin");
        task.url = url;
        task.eventCallback = local.Callback();
        // The reason as the program tells it.
        std::mutex seen;
        DownloadFailure failure;
        task.statusCallback = status.Callback();
        task.failureCallback = [&](const DownloadFailure& met) {
            std::lock_guard<std::mutex> lock(seen);
            failure = met;
        };
        ASSERT_TRUE(downloader.AddTask(task));
        ASSERT_TRUE(local.WaitEnded());
        EXPECT_EQ(local.CountOf(kSizeKnown), 0);
        EXPECT_EQ(local.Last(kTaskEnded).arg4, 0);
        EXPECT_EQ(status.Count("insecure redirect to " + tls.Url("/plain.bin")), 1);
        EXPECT_FALSE(status.AnyStartingWith("retry"));
        EXPECT_FALSE(std::filesystem::exists(platform::NativePath(folder.File("bad.bin"))));
        std::lock_guard<std::mutex> lock(seen);
        EXPECT_EQ(DownloadFailureText(failure), Gbk("不安全的跳转"));
    }
    EXPECT_EQ(RequestsFor("/plain.bin"), 0u);
}

TEST_F(DownloaderTlsTest, RefusedCertificatesEndTheTaskWithoutAFile) {
    using testsupport::Certificate;
    const auto kind = [](Certificate c) { return static_cast<int>(c); };
    tls.RouteBody("/f.bin", RandomBytes(64 * 1024, 34), File());
    tls.Route("/toexpired.bin", Moved(tls.TlsUrl("/f.bin", kind(Certificate::Expired))));
    struct Case {
        std::string url;
        const char* reason;
    };
    const Case cases[] = {
        {tls.TlsUrl("/f.bin", kind(Certificate::WrongName)), "证书与网站名称不符"},
        {tls.TlsUrl("/f.bin", kind(Certificate::Expired)), "证书已过期"},
        {tls.TlsUrl("/f.bin", kind(Certificate::SelfSigned)), "证书不受信任"},
        {tls.TlsUrl("/f.bin", kind(Certificate::UnknownAuthority)), "证书不受信任"},
        // A trusted authority's certificate, for client authentication only.
        {tls.TlsUrl("/f.bin", kind(Certificate::WrongUsage)), "证书用途不符"},
        // An address is checked against the certificate's IP names: this one has none.
        {"https://127.0.0.1:" + std::to_string(tls.TlsPort(kind(Certificate::WrongName))) + tls.Path("/f.bin"),
         "证书与网站名称不符"},
        {tls.Url("/toexpired.bin"), "证书已过期"},
    };
    for (const Case& c : cases) {
        Recorder local;
        StatusLog status;
        Downloader downloader(Quick());
        DownloadTask task = Task("/", 5, "bad.bin");
        task.url = c.url;
        task.eventCallback = local.Callback();
        task.statusCallback = status.Callback();
        ASSERT_TRUE(downloader.AddTask(task)) << c.url;
        ASSERT_TRUE(local.WaitEnded()) << c.url;
        EXPECT_EQ(local.CountOf(kSizeKnown), 0) << c.url;
        EXPECT_EQ(local.Last(kTaskEnded).arg4, 0) << c.url;
        EXPECT_EQ(status.Count(Gbk(c.reason)), 1) << c.url;  // refused once, never retried
        EXPECT_FALSE(status.AnyStartingWith("retry")) << c.url;
        EXPECT_FALSE(std::filesystem::exists(platform::NativePath(folder.File("bad.bin")))) << c.url;
    }
    // No request ever reached the server behind a refused certificate.
    EXPECT_EQ(RequestsFor("/f.bin"), 0u);
}

}  // namespace
