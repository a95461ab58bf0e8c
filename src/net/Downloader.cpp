#include "net/Downloader.h"

#include "net/DownloadJob.h"

Downloader::Downloader(const DownloaderSettings& settings) : settings_(settings) {}

Downloader::~Downloader() {
    Release();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!control_.joinable()) return;
    // A task whose end is still being delivered keeps its own state alive.
    if (job_ && job_->finished)
        control_.join();
    else
        control_.detach();
}

std::shared_ptr<DownloadJob> Downloader::Running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return job_ && !job_->finished ? job_ : nullptr;
}

bool Downloader::Busy() { return Running() != nullptr; }

bool Downloader::AddTask(const DownloadTask& task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (released_ || (job_ && !job_->finished)) return false;
    const DownloadAddress address = ParseDownloadAddress(task.url);
    if (!address.valid) return false;
    if (control_.joinable()) control_.join();  // the previous task's thread, already done
    DownloadTask copy = task;
    copy.flags |= kTransferDownload;
    job_ = std::make_shared<DownloadJob>(copy, settings_, address);
    std::shared_ptr<DownloadJob> job = job_;
    control_ = std::thread([job] {
        if (job->address.ftp) {
            // FTP is not spoken: the task ends at once, incomplete.
            if (job->task.eventCallback) job->task.eventCallback(kTaskEnded, job->Handle(), 0, 0, job->Handle());
            job->finished = true;
            return;
        }
        job->Control();
    });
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

void Downloader::Release() {
    std::shared_ptr<DownloadJob> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        job = job_;
    }
    if (!job || job->finished) return;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->stop = true;
        job->changed.notify_all();
    }
    // Look every 20 ms, as long as the task allows.
    const std::uint64_t deadline = platform::TickCountMs() + static_cast<std::uint64_t>(std::max(job->task.stopWait, 0));
    while (job->activeConnections > 0 && platform::TickCountMs() < deadline) platform::SleepMs(20);
    // Give its end event the same time to be delivered.
    while (!job->finished && platform::TickCountMs() < deadline) platform::SleepMs(20);
}

bool Downloader::RenameTask(std::intptr_t task, const Text& savePath) {
    const std::shared_ptr<DownloadJob> job = Running();
    if (!job || job->Handle() != task) return false;
    std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->renaming) return false;
    job->renamedPath = savePath;
    return true;
}
