// The multi-connection HTTP downloader: one task at a time, the file split
// into ranges fetched over parallel connections, progress kept as counters
// that a timer polls. Events reach the task's `eventCallback`: kSizeKnown
// and kTaskEnded on the task's control thread, kDestinationExists on the
// connection thread that got the first response.
//
// A task counts as ended before its kTaskEnded is delivered: inside that
// callback the queries already give 0 and AddTask takes the next task, so
// whatever a user does after the end finds the downloader free.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/DownloadTask.h"

// The clock on which a task's bandwidth limit counts its seconds, and the
// sleep that waits out the rest of one. The system's unless a test gives its
// own, one that moves only when slept on, to check a limit without waiting it
// out. Called from every connection thread.
class PaceClock {
public:
    virtual ~PaceClock() = default;
    virtual std::uint64_t NowMs() = 0;
    virtual void Sleep(int ms) = 0;
};

// The same for every task of a downloader.
struct DownloaderSettings {
    int retryCount = 999;     // network-level failures retried per connection
    int retryPauseMs = 5000;  // pause before each retry, cut short by a stop
    // A task that receives no byte of the file for this long ends as failed,
    // however many retries are left; 0 = never.
    int stallGiveUpMs = 120000;
    std::shared_ptr<PaceClock> paceClock{};  // null: the system's clock, a sleep cut short by a stop
};

struct DownloadJob;  // one running task, shared with its threads

// A task holds this byte of the file it writes locked from creating the file
// to its end, far past any byte it writes: other processes see that the file
// is in use without touching its bytes (Linux lets anyone delete an open
// file; Windows does not, while the task has it open).
constexpr std::int64_t kWritingLockOffset = std::int64_t{1} << 62;
// True when a task, of this process or another, is writing the file at `path`.
bool FileBeingDownloaded(const Text& path);
// Removes the file at `path` unless a task is writing it; true when no file
// is left there.
bool RemoveUnlessDownloading(const Text& path);

class Downloader {
public:
    explicit Downloader(const DownloaderSettings& settings = DownloaderSettings());
    ~Downloader();  // Release()
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Starts a copy of `task`. False (no task, no events) while a task runs,
    // after Release, or when the address is not of the accepted form. May be
    // called from a kTaskEnded callback.
    bool AddTask(const DownloadTask& task);
    // Bytes of the running task written to the file; 0 when no task runs.
    std::int64_t GetDoneLength();
    // Bytes received since the previous call; 0 when no task runs.
    std::int64_t GetSpeed();
    // Stops the running task, waiting up to its stopWait for the connections
    // to end; its kTaskEnded still comes, incomplete, on its own thread.
    void StopTask();
    // StopTask, then waits for every control thread (each end delivered and
    // its callback returned); later AddTask calls are refused. Called from a
    // callback, it leaves that callback's own thread to finish by itself.
    void Release();
    // Inside a kDestinationExists callback: the name to save under when the
    // callback answers kCallbackRenamed.
    bool RenameTask(std::intptr_t task, const Text& savePath);

    bool Busy();

private:
    struct ControlThread {
        std::shared_ptr<DownloadJob> job;
        std::thread thread;
    };
    std::shared_ptr<DownloadJob> Running();
    // With mutex_ held: joins the threads whose end has been delivered.
    void JoinExited();

    DownloaderSettings settings_;
    std::mutex mutex_;
    std::shared_ptr<DownloadJob> job_;  // the last task started
    // One per task whose thread has not been joined yet: an end callback that
    // adds the next task is still running on its own.
    std::vector<ControlThread> controls_;
    bool released_ = false;
};
