#include "net/Downloader.h"

#include <algorithm>

#include "base/Log.h"
#include "net/DownloadJob.h"
#include "platform/Paths.h"
#include "platform/SharedFile.h"

Downloader::Downloader(const DownloaderSettings& settings) : settings_(settings) {}

Downloader::~Downloader() {
    Release();
}

std::shared_ptr<DownloadJob> Downloader::Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return job_ && !job_->finished ? job_ : nullptr;
}

bool Downloader::Busy() {
    return Running() != nullptr;
}

void Downloader::JoinExited() {
    // Bounded: an exited thread has nothing left to do but return. A callback
    // that adds the next task is on a thread that has not exited yet.
    for (auto it = controls_.begin(); it != controls_.end();) {
        if (it->job->exited && it->thread.get_id() != std::this_thread::get_id()) {
            it->thread.join();
            it = controls_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Downloader::AddTask(const DownloadTask& task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (released_ || (job_ && !job_->finished)) return false;
    const DownloadAddress address = ParseDownloadAddress(task.url);
    if (!address.valid) return false;
    JoinExited();
    DownloadTask copy = task;
    copy.flags |= kTransferDownload;
    job_ = std::make_shared<DownloadJob>(copy, settings_, address);
    std::shared_ptr<DownloadJob> job = job_;
    std::thread thread([job] {
        SetLogThreadName("download");
        job->Control();
        job->exited = true;
    });
    controls_.push_back({std::move(job), std::move(thread)});
    return true;
}

std::int64_t Downloader::GetDoneLength() {
    const std::shared_ptr<DownloadJob> job = Running();
    return job ? job->DoneBytes() : 0;
}

std::int64_t Downloader::GetSpeed() {
    const std::shared_ptr<DownloadJob> job = Running();
    return job ? job->receivedSinceQuery.exchange(0) : 0;
}

void Downloader::StopTask() {
    const std::shared_ptr<DownloadJob> job = Running();
    if (!job) return;
    job->Stop();
    // Look every 20 ms, as long as the task allows.
    const std::uint64_t deadline =
        platform::TickCountMs() + static_cast<std::uint64_t>(std::max(job->task.stopWait, 0));
    while (job->activeConnections > 0 && platform::TickCountMs() < deadline) platform::SleepMs(20);
}

void Downloader::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
    }
    StopTask();
    std::vector<ControlThread> controls;
    {
        // No thread is added once released_ is set.
        std::lock_guard<std::mutex> lock(mutex_);
        controls = std::move(controls_);
        controls_.clear();
    }
    // Outside the lock: an end callback may still call AddTask or a query.
    // Every wait of a stopped task is cut into short slices, so each join is
    // bounded by the slowest end callback.
    for (ControlThread& control : controls) {
        if (control.thread.get_id() == std::this_thread::get_id())
            control.thread.detach();  // our own callback: it returns to that thread's last line
        else
            control.thread.join();
    }
}

bool Downloader::RenameTask(std::intptr_t task, const Text& savePath) {
    const std::shared_ptr<DownloadJob> job = Running();
    if (!job || job->Handle() != task) return false;
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->renaming) return false;
    job->renamedPath = savePath;
    return true;
}

bool FileBeingDownloaded(const Text& path) {
    platform::SharedFile file;
    switch (file.Open(path)) {
        case platform::FileOpenResult::InUse:  // a task's handle shares no deletion
            return true;
        case platform::FileOpenResult::Opened:
            return file.TryLock(kWritingLockOffset, 1) == platform::LockResult::Conflict;
        default:
            return false;
    }
}

bool RemoveUnlessDownloading(const Text& path) {
    platform::SharedFile file;
    switch (file.Open(path)) {
        case platform::FileOpenResult::NotFound:
            return true;
        case platform::FileOpenResult::InUse:
            return false;
        case platform::FileOpenResult::Opened:
            break;
        default:
            return platform::RemoveFileIfPresent(path);
    }
    if (file.TryLock(kWritingLockOffset, 1) != platform::LockResult::Locked) return false;
    // Removed while we hold the lock where the system allows it (Linux), so
    // that no task can take the file in between; on Windows our own handle
    // refuses deletion, and a task that opens it first keeps it.
    if (platform::RemoveFileIfPresent(path)) return true;
    file.Close();
    return platform::RemoveFileIfPresent(path);
}
