#include "net/BackgroundDownload.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/CodePage.h"

// One download from Add to the return of its end step. Its events reach it
// through the task's own callback, so a task added inside the end of the
// previous one never mixes their files.
struct BackgroundDownload::Run {
    Text partPath;  // where the bytes go; the downloader may pick a counter name
    std::function<void(const DownloadEnd& end)> ended;
    bool running = true;
    DownloadFailure failure;  // the last one the task met
};

DownloaderSettings DownloaderSettingsFrom(const Settings& settings) {
    DownloaderSettings result;
    result.retryPauseMs = settings.retryPauseMs;
    result.stallGiveUpMs = settings.stallGiveUpMs;
    return result;
}

BackgroundDownload::~BackgroundDownload() {
    Stop();
}

std::shared_ptr<Downloader> BackgroundDownload::Current() {
    std::lock_guard<std::mutex> lock(mutex_);
    return downloader_;
}

std::int32_t BackgroundDownload::OnEvent(const std::shared_ptr<Run>& run, std::int32_t code, std::int64_t arg3,
                                         std::intptr_t arg4) {
    if (code == kSizeKnown) {
        std::lock_guard<std::mutex> lock(mutex_);
        totalSize_ = static_cast<double>(arg3);
        if (arg4) run->partPath = reinterpret_cast<const char*>(arg4);
    } else if (code == kTaskEnded) {
        DownloadEnd end;
        end.complete = arg4 == 1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            end.downloaded = run->partPath;
            if (!end.complete) end.failure = run->failure;
        }
        // A task that failed before making its file names one that another
        // process's download may be writing; the end step removes what it is
        // given. Ours is closed by now, so a holder is someone else.
        if (!end.complete && FileBeingDownloaded(end.downloaded)) end.downloaded.clear();
        if (run->ended) run->ended(end);
        std::lock_guard<std::mutex> lock(mutex_);
        run->running = false;
        runs_.erase(std::remove(runs_.begin(), runs_.end(), run), runs_.end());
        ended_.notify_all();
    }
    return 0;
}

void BackgroundDownload::Create(const Settings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (downloader_ && !stopped_) return;
    downloader_ = std::make_shared<Downloader>(DownloaderSettingsFrom(settings));
    stopped_ = false;
}

void BackgroundDownload::Replace(const DownloaderSettings& settings) {
    Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    downloader_ = std::make_shared<Downloader>(settings);
    stopped_ = false;
}

void BackgroundDownload::Stop() {
    std::shared_ptr<Downloader> downloader;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        downloader = downloader_;
    }
    // Outside the lock: the task's end event takes it. Release returns once
    // every end has been delivered and its step has returned.
    if (downloader) downloader->Release();
}

bool BackgroundDownload::Cancel(int timeoutMs) {
    std::shared_ptr<Downloader> downloader;
    std::vector<std::shared_ptr<Run>> runs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        downloader = downloader_;
        runs = runs_;
    }
    if (downloader) downloader->StopTask();
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] {
        return std::none_of(runs.begin(), runs.end(), [](const std::shared_ptr<Run>& run) { return run->running; });
    });
}

Text DownloadPartPath(const Text& directory, const Text& fileName, const Text& address) {
    // FNV-1a: short and stable; it tells shares apart, it guards no secret.
    std::uint32_t hash = 2166136261u;
    for (const char c : TrimSpaces(address)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    return directory + "\\" + hex + "-" + fileName + ".part";
}

bool BackgroundDownload::Add(const DownloadRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!downloader_ || downloader_->Busy()) return false;
    // A directory that ends with a backslash gives a doubled one here; the
    // file systems read it as one.
    const Text part = DownloadPartPath(request.directory, request.fileName, request.address);
    // A part left by an earlier run would send the bytes to a counter name;
    // one that another process is writing stays, and this task takes a
    // counter name beside it.
    RemoveUnlessDownloading(part);
    auto run = std::make_shared<Run>();
    run->partPath = part;
    run->ended = request.ended;
    DownloadTask task = FileDownloadTask(TrimSpaces(request.address), part, 5, request.maxLength);
    task.eventCallback = [this, run](std::int32_t code, std::intptr_t, std::int64_t arg3, std::intptr_t arg4,
                                     std::intptr_t) { return OnEvent(run, code, arg3, arg4); };
    task.failureCallback = [this, run](const DownloadFailure& failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        run->failure = failure;
    };
    if (!downloader_->AddTask(task)) return false;
    runs_.push_back(std::move(run));
    // The previous task's length would make the first ticks' percentage wrong.
    totalSize_ = 0;
    return true;
}

bool BackgroundDownload::WaitUntilIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return runs_.empty(); });
}

int ProgressPercent(double done, double total) {
    if (!(total > 0)) return 0;
    return static_cast<int>(std::round(done / total * 100));
}

std::int64_t SpeedKibibytes(std::int64_t bytesLastSecond) {
    return static_cast<std::int64_t>(std::round(static_cast<double>(bytesLastSecond) / 1024));
}

Text ProgressLine(std::int64_t speed, int percent) {
    return Gbk("速度：") + std::to_string(speed) + Gbk(" Kb/s 已下载：") + std::to_string(percent) + " %";
}

double BackgroundDownload::AnnouncedLength() {
    std::lock_guard<std::mutex> lock(mutex_);
    return totalSize_;
}

DownloadProgress BackgroundDownload::ReadProgress() {
    DownloadProgress progress;
    const std::shared_ptr<Downloader> downloader = Current();
    if (!downloader) {
        progress.line = ProgressLine(0, 0);
        return progress;
    }
    const double total = AnnouncedLength();
    progress.barPosition = ProgressPercent(static_cast<double>(downloader->GetDoneLength()), total);
    const std::int64_t speed = SpeedKibibytes(downloader->GetSpeed());
    const int percent = ProgressPercent(static_cast<double>(downloader->GetDoneLength()), total);
    progress.line = ProgressLine(speed, percent);
    return progress;
}
