// One background download at a time over a Downloader, as the program and
// the CLI use it: the bytes go to a part file beside the target, and each
// download's end goes to the step that whoever started it handed over.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Text.h"
#include "net/DownloadRequest.h"
#include "net/DownloadTask.h"
#include "net/Downloader.h"
#include "platform/Settings.h"

// The progress line's numbers, each brought to the nearest integer with
// halves away from zero. 0 % while the length is not known yet.
int ProgressPercent(double done, double total);
std::int64_t SpeedKibibytes(std::int64_t bytesLastSecond);
// "速度：" speed " Kb/s 已下载：" percent " %"
Text ProgressLine(std::int64_t speed, int percent);
// One progress reading of the running download (two length queries and one
// speed query, as the timer makes them); the bar's position and the line.
struct DownloadProgress {
    int barPosition = 0;
    Text line;
};

// The temporary file in `directory` that a download of `address` as
// `fileName` writes into: "directory\\HASH-fileName.part", HASH eight hex
// digits of the address. Shares whose archives have one name still get
// parts of their own, in one process or several.
Text DownloadPartPath(const Text& directory, const Text& fileName, const Text& address);

// The downloader's settings as the program's settings give them: the retry
// pause and the stall limit.
DownloaderSettings DownloaderSettingsFrom(const Settings& settings);

class BackgroundDownload {
public:
    BackgroundDownload() = default;
    ~BackgroundDownload();  // Stop()
    BackgroundDownload(const BackgroundDownload&) = delete;
    BackgroundDownload& operator=(const BackgroundDownload&) = delete;

    // A downloader with the retry pause and the stall limit of `settings`.
    // Later calls keep a downloader that still takes tasks; one stopped by
    // Stop is replaced.
    void Create(const Settings& settings);
    // A fresh downloader with `settings`; a task still running on the old
    // one is stopped first.
    void Replace(const DownloaderSettings& settings);

    // Starts downloading `request.address` into a part file in
    // `request.directory` (DownloadPartPath). When it ends, `request.ended`
    // hears it on the downloader's thread: `downloaded` is empty when the
    // file is another download's; the failure is the last one the task met.
    // False when the downloader refused the task (one already runs, or the
    // address is not a plain "http[s]://host/path" address): no end will come.
    bool Add(const DownloadRequest& request);
    // Blocks until no download runs (every end step has returned) or
    // `timeoutMs` passed; true when none runs.
    bool WaitUntilIdle(int timeoutMs);
    // Stops the running download: its end step still runs, told that it is
    // incomplete. True once that step has returned, false after `timeoutMs`.
    bool Cancel(int timeoutMs = 5000);
    DownloadProgress ReadProgress();
    // The length the running or last task announced; 0 before it is known.
    double AnnouncedLength();
    // Stops a running download and joins the downloader's threads; an end
    // step still running is waited for.
    void Stop();

private:
    struct Run;
    std::int32_t OnEvent(const std::shared_ptr<Run>& run, std::int32_t code, std::int64_t arg3, std::intptr_t arg4);
    std::shared_ptr<Downloader> Current();

    // Guards everything below. Add holds it across AddTask, so the task's
    // first event, which takes it too, always finds its run filled in.
    std::mutex mutex_;
    std::condition_variable ended_;
    std::shared_ptr<Downloader> downloader_;
    bool stopped_ = false;
    double totalSize_ = 0;                    // announced by the running task
    std::vector<std::shared_ptr<Run>> runs_;  // those still running
};
