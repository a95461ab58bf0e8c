// The program's one background download: the catalogue at start-up or a skin
// archive chosen on the hero page. The process owns one BackgroundDownload;
// each download's end goes to whoever started it.
#pragma once

#include <cstdint>

#include "base/Text.h"
#include "net/BackgroundDownload.h"
#include "platform/Settings.h"

// The process's downloads, made with the process state, never destroyed: a
// download's end may be delivered while the process exits.
BackgroundDownload& ProcessDownloads();

// The process's downloader, made at start-up with the retry pause and the
// stall limit of the settings (BackgroundDownload::Create).
void CreateDownloads();
// A fresh downloader (BackgroundDownload::Replace).
void ReplaceDownloader(const DownloaderSettings& settings);

// BackgroundDownload::Add on the process's downloads.
bool AddDownload(const DownloadRequest& request);
bool WaitForDownloadToEnd(int timeoutMs);
bool CancelDownload(int timeoutMs = 5000);
DownloadProgress ReadDownloadProgress();
// The timer tick of the skin panel: the apply's progress in 进度条EX1 and
// 标签EX2, shown while its hero is (ui::ShowApplyProgress).
void ShowDownloadProgress();
// Stops a running download and joins the downloader's threads (shutdown).
void StopDownloads();

