// One running download, shared by the task's control thread and its
// connection threads (and reached by the Downloader's queries).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/DownloadFailure.h"
#include "net/DownloadPlan.h"
#include "net/DownloadProtocol.h"
#include "net/DownloadTask.h"
#include "net/Downloader.h"
#include "platform/SharedFile.h"

// Why a connection thread ended.
enum class ConnectionEnd {
    NoWork,            // nothing left that it could take
    Refused,           // a status or answer that is not retried
    RangeRefused,      // the server ignored or mangled a Range request
    RetriesExhausted,  // too many network-level failures
    Stopped,           // the task was stopped
    Failed,            // the file could not be created or written, a certificate or a redirect was refused; ends the task
};

struct DownloadJob : std::enable_shared_from_this<DownloadJob> {
    DownloadJob(const DownloadTask& copy, const DownloaderSettings& global, const DownloadAddress& parsed);

    std::intptr_t Handle() const { return reinterpret_cast<std::intptr_t>(this); }
    void Status(const Text& line) const;
    // A failure the task met: its typed form to the task's failure callback,
    // then its status line (`line`, or one made from the failure).
    void Fail(const DownloadFailure& failure, const Text& line = Text());
    // The file could not be created or written; `systemError` from the call that failed.
    void FailToWrite(unsigned long systemError);
    void StartConnection();
    // Runs on the control thread until every connection has ended and
    // kTaskEnded has been delivered. Marks the task finished first.
    void Control();
    // Asks every connection to end; each sees it within a short slice.
    void Stop();

    // The first response gave the length: settle the destination, open the
    // file and make the plan, its first segment already owned by `owner` so
    // that the connections started next cannot take it. False when the task
    // cannot go on.
    bool StartFile(std::int64_t total, int owner);
    // True, with the failure told, when a first response announcing `total`
    // bytes cannot be taken: larger than the task accepts, or than the free
    // space of the target's volume.
    bool RefuseLength(std::int64_t total);
    // A connection received bytes of the file: the task is not stalled.
    void Received(std::int64_t bytes);
    DownloadPlan* Plan();
    std::int64_t DoneBytes();
    Text EffectiveUrl();
    void SetEffectiveUrl(const Text& url);
    void ConnectionEnded(ConnectionEnd why);
    // The end of Control: frees the task's resources, marks it finished and
    // delivers kTaskEnded.
    void End(std::int64_t length, bool complete);
    // Sleeps up to `ms`, waking early when the task is stopped.
    bool PauseUnlessStopped(int ms);

    const DownloadTask task;
    const DownloaderSettings settings;
    const DownloadAddress address;
    const Text referer;

    std::atomic<bool> stop{false};
    // The task has ended and freed its resources; set before kTaskEnded is
    // delivered, so the downloader is free inside that callback.
    std::atomic<bool> finished{false};
    std::atomic<bool> exited{false};  // kTaskEnded's callback has returned
    std::atomic<int> activeConnections{0};
    std::atomic<std::int64_t> receivedSinceQuery{0};
    std::atomic<std::uint64_t> lastReceiveMs{0};
    // For the log: every byte received, the retries and the cuts.
    std::atomic<std::int64_t> receivedTotal{0};
    mutable std::atomic<int> retries{0};
    mutable std::atomic<int> cuts{0};
    platform::SharedFile file;

    std::mutex mutex;
    std::condition_variable changed;
    Text savePath;     // where the file goes, final after StartFile
    Text renamedPath;  // set by the callback through RenameTask
    bool renaming = false;

private:
    Text effectiveUrl_;  // the address after redirects, for later connections
    std::unique_ptr<DownloadPlan> plan_;
    bool sizeKnown_ = false;
    bool sizeReported_ = false;
    bool startFailed_ = false;
    bool fileFailed_ = false;
    bool stalled_ = false;
    std::int64_t total_ = -1;
    std::deque<ConnectionEnd> ended_;
    std::vector<std::thread> threads_;
    int nextId_ = 1;
    int replacements_ = 0;
    std::uint64_t startedMs_ = 0;
};

// The body of one connection thread.
void RunDownloadConnection(const std::shared_ptr<DownloadJob>& job, int id);
