// The program's one background download: the catalogue at start-up or a skin
// archive chosen on the hero page. Each task's events reach state of its own
// (its file name and part file), which hands its end to the completion step
// that its file name names.
#pragma once

#include <cstdint>

#include "base/Text.h"
#include "net/DownloadTask.h"
#include "net/Downloader.h"
#include "platform/Settings.h"

// The process's downloader and its task record, made at start-up with the
// retry pause, the stall limit and the largest archive of the settings.
// Later calls keep a downloader that still takes tasks; one stopped by
// StopDownloads is replaced.
void CreateDownloads();
// A fresh downloader with `settings` (tests shorten the retry pause and the
// stall limit) and the largest skin archive accepted; a task still running
// on the old one is stopped and its threads joined first.
void ReplaceDownloader(const DownloaderSettings& settings, std::int64_t maxArchiveBytes = Settings().maxArchiveBytes);

// Starts downloading `address` into `directory` for the file `fileName`. The
// bytes arrive in a temporary file beside the target; the completion step
// checks it and only then gives it its name. A file announced larger than
// kMaxCatalogueBytes for "sj.edb", or than the largest archive for any other
// name, or than the volume's free space, is not downloaded: the task ends at
// once, incomplete. False when the downloader refused the task (one already
// runs, or the address is not a plain "http://host/path" address): nothing
// was started and no event will come.
//
// When the task ends, its completion step runs on the downloader's thread:
// FinishHeroDataDownload when `fileName` is "sj.edb" byte for byte, else
// FinishSkinDownload. The downloader is already free by then, so the step
// (or anything a user does after it) may start the next download.
bool AddDownload(const Text& address, const Text& directory, const Text& fileName);

// The largest length AddDownload accepts for `fileName`: kMaxCatalogueBytes
// for "sj.edb" byte for byte, the largest archive of the settings otherwise.
std::int64_t DownloadLengthLimit(const Text& fileName);

// Blocks until no download started by AddDownload runs (every completion
// step has returned) or `timeoutMs` passed; true when none runs.
bool WaitForDownloadToEnd(int timeoutMs);

// Stops the running download: its completion step still runs, told that the
// download is incomplete, so it registers nothing. Returns once that step has
// returned (true) or after `timeoutMs` (false).
bool CancelDownload(int timeoutMs = 5000);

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

// Stops a running download and joins the downloader's threads (shutdown);
// a completion step still running is waited for.
void StopDownloads();
