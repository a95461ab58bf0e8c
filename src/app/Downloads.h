// The program's one background download: the catalogue at start-up or a skin
// archive chosen on the hero page. The downloader reports through
// OnDownloadEvent, which hands the end of a task to the completion step that
// `currentArchiveName` names.
#pragma once

#include <cstdint>

#include "net/DownloadTask.h"
#include "net/Downloader.h"
#include "net/Text.h"

// The process's downloader and its task record, made at start-up with the
// retry pause of the settings. Later calls keep a downloader that still takes
// tasks; one stopped by StopDownloads is replaced.
void CreateDownloads();
// A fresh downloader with `settings` (tests shorten the retry pause); a task
// still running on the old one is stopped first.
void ReplaceDownloader(const DownloaderSettings& settings);

// Starts downloading `address` into `directory` for the file `fileName`. The
// bytes arrive in a temporary file beside the target; the completion step
// checks it and only then gives it its name. False when the downloader
// refused the task (one already runs, or the address is not a plain
// "http://host/path" address): nothing was started and no event will come.
bool AddDownload(const Text& address, const Text& directory, const Text& fileName);

// Blocks until no download started by AddDownload runs (its completion step
// has returned) or `timeoutMs` passed; true when none runs.
bool WaitForDownloadToEnd(int timeoutMs);

// The task record's eventCallback: kSizeKnown stores the length in
// `downloadTotalSize`; kTaskEnded hands the task to FinishHeroDataDownload when
// `currentArchiveName` is "sj.edb" byte for byte, else to FinishSkinDownload.
// Answers 0 to every event.
std::int32_t OnDownloadEvent(std::int32_t code, std::intptr_t arg2, std::int64_t arg3, std::intptr_t arg4,
                             std::intptr_t task);

// The temporary file beside `target` that a download of it writes into.
Text DownloadPartPath(const Text& target);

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
DownloadProgress ReadDownloadProgress();
// The timer tick of the skin panel: sets 进度条EX1 and 标签EX2.
void ShowDownloadProgress();

// Completion steps, run on the downloader's control thread when a task ends.
// `downloaded` is the file the bytes went to; `complete` is true only when
// every byte of the announced length arrived and was written.
void FinishHeroDataDownload(const Text& downloaded, bool complete);  // "sj.edb"
void FinishSkinDownload(const Text& downloaded, bool complete);      // any other name

// Stops a running download and waits for its threads (shutdown).
void StopDownloads();
