// The apply use case through its observer, with stand-ins for the share-link
// resolver, the downloader and the list writer: no server, no window.
#include "skins/SkinApply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/Paths.h"
#include "skins/ArchiveList.h"
#include "support/HeroCatalogue.h"
#include "support/TempFolder.h"
#include "unit/skins/ZipTestKit.h"

namespace {

using herotest::BuildHeroCatalogue;
using herotest::HeroCatalogueDescription;
using herotest::NumberedHeroes;

std::string Str(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Every report, in order, as a line.
class RecordingObserver : public ApplyObserver {
public:
    void Started(int record) override { Note("started " + std::to_string(record)); }
    void Marked(int record, int skin, const Text& status) override {
        Note("marked " + std::to_string(record) + "-" + std::to_string(skin));
        NoteStatus(status);
    }
    void Status(const Text& text) override { NoteStatus(text); }
    void DownloadStarted() override { Note("download started"); }
    void DownloadRefused() override { Note("download refused"); }
    void DownloadEnded(bool complete) override { Note(complete ? "download complete" : "download ended"); }
    void Ended(bool listed) override { Note(listed ? "ended listed" : "ended"); }
    void Cleared(bool listed, const Text&) override { Note(listed ? "cleared listed" : "cleared"); }

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        reports.clear();
        statuses.clear();
    }
    std::vector<Text> Statuses() {
        std::lock_guard<std::mutex> lock(mutex);
        return statuses;
    }
    std::vector<std::string> Reports() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }

private:
    void Note(const std::string& report) {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(report);
    }
    void NoteStatus(const Text& text) {
        std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back(text);
    }
    std::mutex mutex;
    std::vector<std::string> reports;
    std::vector<Text> statuses;
};

struct SkinApplierTest : ::testing::Test {
    TempFolder game, program;
    HeroDatabase database;
    Services services;
    RecordingObserver observer;
    ApplyTools tools;
    std::unique_ptr<SkinApplier> applier;

    // What the stand-ins answer and saw.
    ShareLinkResult resolved;
    Bytes served;          // the downloaded bytes
    bool complete = true;  // the download's outcome
    int downloads = 0;
    std::vector<Text> listWrites;  // the names given to the list writer

    void SetUp() override {
        observer.Clear();
        listWrites.clear();
        downloads = 0;
        std::filesystem::create_directories(platform::NativePath(game.File("Game")));
        HeroCatalogueDescription description;
        description.heroes = NumberedHeroes(3);
        ASSERT_TRUE(WriteCatalogueFile(program.File("sj.edb"), BuildHeroCatalogue(description, "205179")));
        ASSERT_TRUE(database.Open(program.File("sj.edb"), "205179"));
        tools.resolve = [this](const Text&, const Text&, const HttpTimeouts&) { return resolved; };
        tools.writeList = [this](const Text& directory, const ListChange& change) {
            listWrites.push_back(change.skin.archive);
            return WriteArchiveList(directory, change);
        };
        // As the downloader does: the bytes in a part file, then the end.
        services.startDownload = [this](const DownloadRequest& request) {
            ++downloads;
            // Archives are held to the settings' largest size.
            EXPECT_EQ(request.maxLength, services.settings.maxArchiveBytes);
            const Text part = request.directory + "\\" + request.fileName + ".part";
            std::ofstream(platform::NativePath(part), std::ios::binary) << Str(served);
            request.ended(DownloadEnd{part, complete, {}});
            return true;
        };
        services.cancelDownload = [](int) { return true; };
        applier = std::make_unique<SkinApplier>(database, services, observer, tools);
    }
    void TearDown() override {
        applier.reset();
        database.Close();
    }

    // Applies hero 1's skin 2 and waits for the end.
    void Apply() {
        SkinChoice choice;
        choice.record = 1;
        choice.skin = 2;
        choice.gameDirectory = game.Path();
        ASSERT_TRUE(applier->Start(choice));
        ASSERT_TRUE(applier->WaitUntilIdle(60000));
    }
    Text Share() const { return "http://share/Hero1"; }  // every skin's link in the kit's catalogue
    bool GameFileExists(const Text& name) const {
        return std::filesystem::exists(platform::NativePath(game.File("Game\\" + name)));
    }
    std::string GameFile(const Text& name) const { return game.Read("Game\\" + name); }
    bool NoPartFiles() const {
        for (const auto& entry : std::filesystem::directory_iterator(platform::NativePath(game.File("Game"))))
            if (entry.path().filename().string().find(".part") != std::string::npos) return false;
        return true;
    }
};

enum class Local { None, Readable, Cut };
enum class Download { Complete, Incomplete, NotAZip };

TEST_F(SkinApplierTest, OutcomesByNameLocalCopyAndDownload) {
    const Bytes zip = ziptest::SkinArchive("Ahri");
    const Bytes cut(zip.begin(), zip.end() - 40);
    const Text hero = Gbk("英雄1");
    for (const char* name : {"sj.edb", "Characters.zip", "ClientZips.txt", "Skin.zip"}) {
        for (Local local : {Local::None, Local::Readable, Local::Cut}) {
            for (Download download : {Download::Complete, Download::Incomplete, Download::NotAZip}) {
                const std::string row = std::string(name) + " local " + std::to_string(static_cast<int>(local)) +
                                        " download " + std::to_string(static_cast<int>(download));
                SCOPED_TRACE(row);
                TearDown();
                std::filesystem::remove_all(platform::NativePath(game.File("Game")));
                SetUp();
                const bool plain = Text(name) == "Skin.zip";
                // A local copy of the tool's own, recorded as saved from the
                // skin's share; for a refused name just a file of the game.
                if (local != Local::None) {
                    game.Write("Game\\" + Text(name), Str(local == Local::Readable ? zip : cut));
                    if (plain) {
                        ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange("H", 1, name, Share())).written);
                        ASSERT_TRUE(WriteArchiveList(game.Path(), ClearListChange()).written);
                    }
                }
                const std::string before = GameFileExists(name) ? GameFile(name) : "";
                resolved = {"http://files/" + Text(name), name, ""};
                served = download == Download::NotAZip ? Bytes{'<', 'h', 't', 'm', 'l', '>'} : zip;
                complete = download == Download::Complete;
                Apply();

                std::vector<Text> statuses = {ResolvingText()};
                bool listed = false;
                if (!plain) {
                    statuses.push_back(WithReason(ResolveFailedText(), Gbk("分享的文件名不安全")));
                } else if (local == Local::Readable) {
                    statuses.push_back(AppliedText(hero));
                    listed = true;
                } else {
                    statuses.push_back(ResolvedText());
                    listed = download == Download::Complete;
                    // The stand-in download ends incomplete and tells no reason.
                    statuses.push_back(listed ? AppliedText(hero) : DownloadFailedText());
                }
                EXPECT_EQ(observer.Statuses(), statuses);
                EXPECT_EQ(observer.Reports().back(), listed ? "ended listed" : "ended");
                EXPECT_EQ(listWrites, listed ? std::vector<Text>{name} : std::vector<Text>{});
                EXPECT_EQ(downloads, plain && local != Local::Readable ? 1 : 0);
                // Files in Game: the archive only when listed; a failed
                // download leaves what was there, and never a part file.
                EXPECT_TRUE(NoPartFiles());
                if (listed)
                    EXPECT_EQ(GameFile(name), Str(zip));
                else if (local == Local::None)
                    EXPECT_FALSE(GameFileExists(name));
                else
                    EXPECT_EQ(GameFile(name), before);
                // The mark follows the list.
                EXPECT_EQ(database.Use([](HeroCursor& c) {
                    c.GoTo(1);
                    return c.ReadInteger(HeroRecord::appliedSkin);
                }),
                          listed ? 2 : 0);
            }
        }
    }
}

TEST_F(SkinApplierTest, ReportsComeInTheOrderTheWindowShowsThem) {
    resolved = {"http://files/Skin.zip", "Skin.zip", ""};
    served = ziptest::SkinArchive("Ashe");
    Apply();
    const std::vector<std::string> reports = {"started 1", "download started", "download complete", "marked 1-2",
                                              "ended listed"};
    EXPECT_EQ(observer.Reports(), reports);
}

TEST_F(SkinApplierTest, ARefusedDownloadStopsTheProgressAndSaysSo) {
    services.startDownload = [](const DownloadRequest&) { return false; };
    resolved = {"http://files/Skin.zip", "Skin.zip", ""};
    Apply();
    const std::vector<std::string> reports = {"started 1", "download started", "download refused", "ended"};
    EXPECT_EQ(observer.Reports(), reports);
    EXPECT_EQ(observer.Statuses().back(), WithReason(DownloadFailedText(), Gbk("无法开始下载")));
}

TEST_F(SkinApplierTest, ClearAllDuringTheDownloadListsNothingAndKeepsNothing) {
    // The download ends only when cancelled, as a real one that is stopped.
    std::promise<void> cancelled;
    std::shared_future<void> cancel = cancelled.get_future().share();
    std::thread end;
    // The worker makes `end`; the promise hands it over to this thread.
    std::promise<void> downloading;
    services.startDownload = [&](const DownloadRequest& request) {
        const Text part = request.directory + "\\" + request.fileName + ".part";
        std::ofstream(platform::NativePath(part), std::ios::binary) << "partial";
        end = std::thread([cancel, part, ended = request.ended] {
            cancel.wait();
            ended(DownloadEnd{part, false, {}});
        });
        downloading.set_value();
        return true;
    };
    // Clear-all and the apply's own start may both cancel, as the real
    // downloader allows: a second cancel of the stand-in is a no-op, not a
    // second set_value, which would throw on the apply's worker.
    std::once_flag once;
    services.cancelDownload = [&](int) {
        std::call_once(once, [&] { cancelled.set_value(); });
        return true;
    };
    resolved = {"http://files/Skin.zip", "Skin.zip", ""};
    SkinChoice choice{1, 2, game.Path(), Text()};
    ASSERT_TRUE(applier->Start(choice));
    ASSERT_EQ(downloading.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(applier->ClearAll(game.Path()));
    ASSERT_TRUE(applier->WaitUntilIdle(60000));
    end.join();
    EXPECT_EQ(listWrites, std::vector<Text>{Text()});
    EXPECT_EQ(GameFile("ClientZips.txt"), DefaultArchiveList());
    EXPECT_FALSE(GameFileExists("Skin.zip"));
    EXPECT_TRUE(NoPartFiles());
    // The apply ends unlisted and unmarked; its end may be reported before
    // or after the clear-all's, whichever thread gets there first.
    const std::vector<std::string> reports = observer.Reports();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "ended"), 1);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "cleared listed"), 1);
    for (const std::string& report : reports) EXPECT_NE(report.substr(0, 6), "marked");
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "ended listed"), 0);
}

TEST_F(SkinApplierTest, ASkinTheHeroDoesNotHaveIsNeverApplied) {
    // Every hero of the kit has two skins; there is no record 4.
    const struct {
        int record, skin;
        bool starts;
    } rows[] = {{1, 0, false}, {1, -1, false}, {1, 3, false}, {1, 6, false}, {4, 1, false}, {1, 2, true}};
    int resolves = 0;
    tools.resolve = [&resolves](const Text&, const Text&, const HttpTimeouts&) {
        ++resolves;
        return ShareLinkResult{};
    };
    applier = std::make_unique<SkinApplier>(database, services, observer, tools);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.record) + "-" + std::to_string(row.skin));
        observer.Clear();
        EXPECT_EQ(applier->Start(SkinChoice{row.record, row.skin, game.Path(), Text()}), row.starts);
        ASSERT_TRUE(applier->WaitUntilIdle(60000));
        EXPECT_EQ(observer.Reports().empty(), !row.starts);
        EXPECT_EQ(resolves, row.starts ? 1 : 0);
        // Nothing is listed, so nothing is marked.
        EXPECT_EQ(database.Use([](HeroCursor& c) {
            c.GoTo(1);
            return c.ReadInteger(HeroRecord::appliedSkin);
        }),
                  0);
    }
}

// Holds the apply worker in its thread's own clean-up (a thread-local's
// destructor, where a runtime frees its per-thread state) until opened.
struct ExitGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, open = false, left = false;
};
ExitGate* exitGate = nullptr;

struct HeldInExit {
    bool touched = false;
    ~HeldInExit() {
        std::unique_lock<std::mutex> lock(exitGate->mutex);
        exitGate->entered = true;
        exitGate->changed.notify_all();
        exitGate->changed.wait(lock, [] { return exitGate->open; });
        exitGate->left = true;
    }
};

struct HoldingObserver : ApplyObserver {
    void Ended(bool) override {
        thread_local HeldInExit held;
        held.touched = true;
    }
};

TEST_F(SkinApplierTest, StopWaitsForAWorkerStillEndingItsThread) {
#ifdef _WIN32
    // Windows runs thread-local destructors under the loader lock: a worker
    // held there holds back the start of every other thread, the test's too.
    GTEST_SKIP() << "a thread cannot be held in its thread-local clean-up on Windows";
#endif
    ExitGate gate;
    exitGate = &gate;
    HoldingObserver holding;
    SkinApplier held(database, services, holding, tools);
    resolved = {};  // the share is gone
    ASSERT_TRUE(held.Start(SkinChoice{1, 1, game.Path(), Text()}));
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(120), [&] { return gate.entered; }));
    }
    // The apply has ended as far as its state goes; only its thread still runs.
    EXPECT_TRUE(held.WaitUntilIdle(0));
    auto stop = std::async(std::launch::async, [&gate, &held] {
        held.Stop();
        std::lock_guard<std::mutex> lock(gate.mutex);
        return gate.left;  // what Stop found when it returned
    });
    // Give a Stop that does not wait the chance to return first.
    stop.wait_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    EXPECT_TRUE(stop.get());
    EXPECT_FALSE(held.Start(SkinChoice{1, 1, game.Path(), Text()}));  // stopped for good
}

}  // namespace
