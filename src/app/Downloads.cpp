#include "app/Downloads.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "app/Globals.h"
#include "app/Settings.h"
#include "platform/CodePage.h"
#include "platform/Console.h"
#include "ui/Handlers.h"

namespace {

// Guards the downloader, the task record and the file of the running task.
// AddDownload holds it across AddTask, so the task's first event, which takes
// it too, always finds the record of its own task.
std::mutex& DownloadsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

struct DownloadState {
    std::shared_ptr<Downloader> downloader;
    bool stopped = false;
    DownloadTask task;  // reused for every download; AddDownload sets its fields
    Text partPath;      // where the running task's bytes go
    bool running = false;  // from AddDownload to the end of the completion step
};

std::condition_variable& Ended() {
    static auto* ended = new std::condition_variable;
    return *ended;
}

// Never destroyed: a task's end may be delivered while the process exits.
DownloadState& State() {
    static auto* state = new DownloadState;
    return *state;
}

std::shared_ptr<Downloader> CurrentDownloader() {
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    return State().downloader;
}

void RemoveFile(const Text& path) {
    std::error_code ignored;
    std::filesystem::remove(platform::NativePath(path), ignored);
}

}  // namespace

void CreateDownloads() {
    DownloaderSettings settings;
    settings.retryPauseMs = LoadSettings().retryPauseMs;
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    DownloadState& state = State();
    if (state.downloader && !state.stopped) return;
    state.downloader = std::make_shared<Downloader>(settings);
    state.stopped = false;
}

void ReplaceDownloader(const DownloaderSettings& settings) {
    StopDownloads();
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    State().downloader = std::make_shared<Downloader>(settings);
    State().stopped = false;
    State().running = false;
}

void StopDownloads() {
    std::shared_ptr<Downloader> downloader;
    {
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        State().stopped = true;
        downloader = State().downloader;
    }
    // Outside the lock: the task's end event takes it.
    if (downloader) downloader->Release();
}

Text DownloadPartPath(const Text& target) { return target + ".part"; }

bool AddDownload(const Text& address, const Text& directory, const Text& fileName) {
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    DownloadState& state = State();
    if (!state.downloader || state.downloader->Busy()) return false;
    // A directory that ends with a backslash gives a doubled one here; the
    // file systems read it as one.
    const Text part = DownloadPartPath(directory + "\\" + fileName);
    // A part left by an earlier run would send the bytes to a counter name.
    RemoveFile(part);
    DownloadTask& task = state.task;
    task.flags = kTransferDownload;
    task.url = TrimSpaces(address);
    task.stopWait = 1000;
    task.connections = 5;
    task.savePath = part;
    task.connectTimeout = 5000;
    task.sendTimeout = 5000;
    task.receiveTimeout = 10000;
    task.receiveChunk = 10240;
    task.eventCallback = &OnDownloadEvent;
    if (!state.downloader->AddTask(task)) return false;
    state.partPath = part;
    state.running = true;
    // The previous task's length would make the first ticks' percentage wrong.
    downloadTotalSize = 0;
    return true;
}

std::int32_t OnDownloadEvent(std::int32_t code, std::intptr_t, std::int64_t arg3, std::intptr_t arg4, std::intptr_t) {
    if (code == kSizeKnown) {
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        downloadTotalSize = static_cast<double>(arg3);
        // The downloader may have chosen another name when the part existed.
        if (arg4) State().partPath = reinterpret_cast<const char*>(arg4);
    } else if (code == kTaskEnded) {
        Text downloaded;
        {
            std::lock_guard<std::mutex> lock(DownloadsMutex());
            downloaded = State().partPath;
        }
        const bool complete = arg4 == 1;
        if (currentArchiveName.Get() == "sj.edb")
            FinishHeroDataDownload(downloaded, complete);
        else
            FinishSkinDownload(downloaded, complete);
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        State().running = false;
        Ended().notify_all();
    }
    return 0;
}

bool WaitForDownloadToEnd(int timeoutMs) {
    std::unique_lock<std::mutex> lock(DownloadsMutex());
    return Ended().wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !State().running; });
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

DownloadProgress ReadDownloadProgress() {
    DownloadProgress progress;
    const std::shared_ptr<Downloader> downloader = CurrentDownloader();
    if (!downloader) {
        progress.line = ProgressLine(0, 0);
        return progress;
    }
    progress.barPosition = ProgressPercent(static_cast<double>(downloader->GetDoneLength()), downloadTotalSize);
    const std::int64_t speed = SpeedKibibytes(downloader->GetSpeed());
    const int percent = ProgressPercent(static_cast<double>(downloader->GetDoneLength()), downloadTotalSize);
    progress.line = ProgressLine(speed, percent);
    return progress;
}

void ShowDownloadProgress() {
    const DownloadProgress progress = ReadDownloadProgress();
    mainWindow.SetPosition(Gbk("进度条EX1"), progress.barPosition);
    mainWindow.SetText(Gbk("标签EX2"), progress.line);
}

void OnDownloadProgressTick() { ShowDownloadProgress(); }
