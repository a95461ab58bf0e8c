/*
 * Forwards the process-wide download calls to a single BackgroundDownload, which the first call of
 * ProcessDownloads makes.
 */
#include "app/Downloads.h"

#include "platform/Settings.h"
#include "ui/ApplyView.h"

BackgroundDownload& ProcessDownloads() {
    // A local static is initialised once even if several threads come first, and holding a plain
    // pointer means no destructor runs at exit.
    static auto* downloads = new BackgroundDownload;
    return *downloads;
}

void CreateDownloads() {
    ProcessDownloads().Create(LoadSettings());
}

void ReplaceDownloader(const DownloaderSettings& settings) {
    ProcessDownloads().Replace(settings);
}

void StopDownloads() {
    ProcessDownloads().Stop();
}

bool CancelDownload(int timeoutMs) {
    return ProcessDownloads().Cancel(timeoutMs);
}

bool AddDownload(const DownloadRequest& request) {
    return ProcessDownloads().Add(request);
}

bool WaitForDownloadToEnd(int timeoutMs) {
    return ProcessDownloads().WaitUntilIdle(timeoutMs);
}

DownloadProgress ReadDownloadProgress() {
    return ProcessDownloads().ReadProgress();
}

void ShowDownloadProgress() {
    // One reading feeds both the bar and the line, so they match.
    const DownloadProgress progress = ReadDownloadProgress();
    ui::ShowApplyProgress(progress.barPosition, progress.line);
}
