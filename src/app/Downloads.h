// The program's one background download: the catalogue at start-up or a skin
// archive chosen on the hero page. The process owns one BackgroundDownload;
// each download's end goes to the completion step that its file name names.
#pragma once

#include <cstdint>

#include "base/Text.h"
#include "net/BackgroundDownload.h"
#include "platform/Settings.h"

// The process's downloads, made with the process state, never destroyed: a
// download's end may be delivered while the process exits.
BackgroundDownload& ProcessDownloads();

// The process's downloader, made at start-up with the retry pause, the stall
// limit and the largest archive of the settings (BackgroundDownload::Create).
void CreateDownloads();
// A fresh downloader (BackgroundDownload::Replace).
void ReplaceDownloader(const DownloaderSettings& settings, std::int64_t maxArchiveBytes = Settings().maxArchiveBytes);

// BackgroundDownload::Add on the process's downloads. When the task ends,
// its completion step runs on the downloader's thread:
// FinishHeroDataDownload when `fileName` is "sj.edb" byte for byte, else
// FinishSkinDownload.
bool AddDownload(const Text& address, const Text& directory, const Text& fileName);
std::int64_t DownloadLengthLimit(const Text& fileName);
bool WaitForDownloadToEnd(int timeoutMs);
bool CancelDownload(int timeoutMs = 5000);
DownloadProgress ReadDownloadProgress();
// The timer tick of the skin panel: the apply's progress in 进度条EX1 and
// 标签EX2, shown while its hero is (ui::ShowApplyProgress).
void ShowDownloadProgress();
// Stops a running download and joins the downloader's threads (shutdown).
void StopDownloads();

// Completion steps, run on the downloader's thread when a task ends.
void FinishHeroDataDownload(const Text& downloaded, bool complete, const Text& reason);  // "sj.edb" (app/StartUp.cpp)
// The skin step: hands the end to the process's applier (app/Apply.cpp).
void FinishSkinDownload(const Text& downloaded, bool complete, const Text& reason);  // any other name
