// The multi-connection HTTP downloader: one task at a time, the file split
// into ranges fetched over parallel connections, progress kept as counters
// that a timer polls. Events reach the task's `eventCallback`: kSizeKnown
// and kTaskEnded on the task's control thread, kDestinationExists on the
// connection thread that got the first response.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "net/DownloadTask.h"

// The same for every task of a downloader.
struct DownloaderSettings {
    int retryCount = 999;      // network-level failures retried per connection
    int retryPauseMs = 5000;   // pause before each retry, cut short by a stop
};

struct DownloadJob;  // one running task, shared with its threads

class Downloader {
public:
    explicit Downloader(const DownloaderSettings& settings = DownloaderSettings());
    ~Downloader();  // Release()
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Starts a copy of `task`. False (no task, no events) while a task runs,
    // after Release, or when the address is not of the accepted form.
    bool AddTask(const DownloadTask& task);
    // Bytes of the running task written to the file; 0 when no task runs.
    std::int64_t GetDoneLength();
    // Bytes received since the previous call; 0 when no task runs.
    std::int64_t GetSpeed();
    // Stops a running task, waiting up to its stopWait for the connections to
    // end; later AddTask calls are refused. The task's kTaskEnded still comes,
    // on its own thread.
    void Release();
    // Inside a kDestinationExists callback: the name to save under when the
    // callback answers kCallbackRenamed.
    bool RenameTask(std::intptr_t task, const Text& savePath);

    bool Busy();

private:
    std::shared_ptr<DownloadJob> Running();

    DownloaderSettings settings_;
    std::mutex mutex_;
    std::shared_ptr<DownloadJob> job_;
    std::thread control_;
    bool released_ = false;
};
