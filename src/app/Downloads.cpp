#include "app/Downloads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "app/Globals.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "ui/Handlers.h"

namespace {

// Guards the downloader, the task record and the runs. AddDownload holds it
// across AddTask, so the task's first event, which takes it too, always finds
// its run filled in.
std::mutex& DownloadsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// One download from AddDownload to the return of its completion step. Its
// events reach it through the task's own callback, so a task added inside
// the end of the previous one never mixes their names or files.
struct DownloadRun {
    Text name;      // the file name given to AddDownload: picks the completion step
    Text partPath;  // where the bytes go; the downloader may pick a counter name
    bool running = true;
};

struct DownloadState {
    std::shared_ptr<Downloader> downloader;
    bool stopped = false;
    std::int64_t maxArchiveBytes = Settings().maxArchiveBytes;
    DownloadTask task;                               // reused for every download; AddDownload sets its fields
    std::vector<std::shared_ptr<DownloadRun>> runs;  // those still running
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

std::int32_t OnDownloadEvent(const std::shared_ptr<DownloadRun>& run, std::int32_t code, std::int64_t arg3,
                             std::intptr_t arg4) {
    if (code == kSizeKnown) {
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        downloadTotalSize = static_cast<double>(arg3);
        if (arg4) run->partPath = reinterpret_cast<const char*>(arg4);
    } else if (code == kTaskEnded) {
        Text name, downloaded;
        {
            std::lock_guard<std::mutex> lock(DownloadsMutex());
            name = run->name;
            downloaded = run->partPath;
        }
        const bool complete = arg4 == 1;
        if (name == "sj.edb")
            FinishHeroDataDownload(downloaded, complete);
        else
            FinishSkinDownload(downloaded, complete);
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        run->running = false;
        auto& runs = State().runs;
        runs.erase(std::remove(runs.begin(), runs.end(), run), runs.end());
        Ended().notify_all();
    }
    return 0;
}

// With DownloadsMutex held.
std::int64_t LengthLimit(const DownloadState& state, const Text& fileName) {
    return fileName == "sj.edb" ? kMaxCatalogueBytes : state.maxArchiveBytes;
}

DownloaderSettings SettingsForDownloader(const Settings& settings) {
    DownloaderSettings result;
    result.retryPauseMs = settings.retryPauseMs;
    result.stallGiveUpMs = settings.stallGiveUpMs;
    return result;
}

}  // namespace

void CreateDownloads() {
    const Settings settings = LoadSettings();
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    DownloadState& state = State();
    if (state.downloader && !state.stopped) return;
    state.downloader = std::make_shared<Downloader>(SettingsForDownloader(settings));
    state.maxArchiveBytes = settings.maxArchiveBytes;
    state.stopped = false;
}

void ReplaceDownloader(const DownloaderSettings& settings, std::int64_t maxArchiveBytes) {
    StopDownloads();
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    State().downloader = std::make_shared<Downloader>(settings);
    State().maxArchiveBytes = maxArchiveBytes;
    State().stopped = false;
}

void StopDownloads() {
    std::shared_ptr<Downloader> downloader;
    {
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        State().stopped = true;
        downloader = State().downloader;
    }
    // Outside the lock: the task's end event takes it. Release returns once
    // every end has been delivered and its completion step has returned.
    if (downloader) downloader->Release();
}

bool CancelDownload(int timeoutMs) {
    std::shared_ptr<Downloader> downloader;
    std::vector<std::shared_ptr<DownloadRun>> runs;
    {
        std::lock_guard<std::mutex> lock(DownloadsMutex());
        downloader = State().downloader;
        runs = State().runs;
    }
    if (downloader) downloader->StopTask();
    std::unique_lock<std::mutex> lock(DownloadsMutex());
    return Ended().wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] {
        return std::none_of(runs.begin(), runs.end(),
                            [](const std::shared_ptr<DownloadRun>& run) { return run->running; });
    });
}

Text DownloadPartPath(const Text& target) {
    return target + ".part";
}

std::int64_t DownloadLengthLimit(const Text& fileName) {
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    return LengthLimit(State(), fileName);
}

bool AddDownload(const Text& address, const Text& directory, const Text& fileName) {
    std::lock_guard<std::mutex> lock(DownloadsMutex());
    DownloadState& state = State();
    if (!state.downloader || state.downloader->Busy()) return false;
    // A directory that ends with a backslash gives a doubled one here; the
    // file systems read it as one.
    const Text part = DownloadPartPath(directory + "\\" + fileName);
    // A part left by an earlier run would send the bytes to a counter name.
    platform::RemoveFileIfPresent(part);
    auto run = std::make_shared<DownloadRun>();
    run->name = fileName;
    run->partPath = part;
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
    task.maxLength = LengthLimit(state, fileName);
    task.eventCallback = [run](std::int32_t code, std::intptr_t, std::int64_t arg3, std::intptr_t arg4, std::intptr_t) {
        return OnDownloadEvent(run, code, arg3, arg4);
    };
    if (!state.downloader->AddTask(task)) return false;
    state.runs.push_back(std::move(run));
    // The previous task's length would make the first ticks' percentage wrong.
    downloadTotalSize = 0;
    return true;
}

bool WaitForDownloadToEnd(int timeoutMs) {
    std::unique_lock<std::mutex> lock(DownloadsMutex());
    return Ended().wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return State().runs.empty(); });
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

void OnDownloadProgressTick() {
    ShowDownloadProgress();
}
