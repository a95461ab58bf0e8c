#include "app/Downloads.h"

#include "platform/Settings.h"
#include "ui/ApplyView.h"

BackgroundDownload& ProcessDownloads() {
    static auto* downloads = new BackgroundDownload;
    return *downloads;
}

void CreateDownloads() {
    ProcessDownloads().Create(LoadSettings());
}

void ReplaceDownloader(const DownloaderSettings& settings, std::int64_t maxArchiveBytes) {
    ProcessDownloads().Replace(settings, maxArchiveBytes);
}

void StopDownloads() {
    ProcessDownloads().Stop();
}

bool CancelDownload(int timeoutMs) {
    return ProcessDownloads().Cancel(timeoutMs);
}

std::int64_t DownloadLengthLimit(const Text& fileName) {
    return ProcessDownloads().LengthLimit(fileName);
}

bool AddDownload(const Text& address, const Text& directory, const Text& fileName) {
    const bool catalogue = fileName == "sj.edb";
    return ProcessDownloads().Add(address, directory, fileName,
                                  [catalogue](const Text& downloaded, bool complete, const Text& reason) {
                                      if (catalogue)
                                          FinishHeroDataDownload(downloaded, complete, reason);
                                      else
                                          FinishSkinDownload(downloaded, complete, reason);
                                  });
}

bool WaitForDownloadToEnd(int timeoutMs) {
    return ProcessDownloads().WaitUntilIdle(timeoutMs);
}

DownloadProgress ReadDownloadProgress() {
    return ProcessDownloads().ReadProgress();
}

void ShowDownloadProgress() {
    const DownloadProgress progress = ReadDownloadProgress();
    ui::ShowApplyProgress(progress.barPosition, progress.line);
}
