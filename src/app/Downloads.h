// The program's one background download: the catalogue at start-up or a skin
// archive chosen on the hero page. The downloader reports through
// OnDownloadEvent, which hands the end of a task to the completion step that
// `currentArchiveName` names.
#pragma once

#include <cstdint>

#include "net/Text.h"

// Starts downloading `address` into `directory` for the file `fileName`. The
// bytes arrive in a temporary file beside the target; the completion step
// checks it and only then gives it its name. False when the downloader
// refused the task (one already runs, or the address is not a plain
// "http://host/path" address): nothing was started and no event will come.
bool AddDownload(const Text& address, const Text& directory, const Text& fileName);

// Completion steps, run on the downloader's control thread when a task ends.
// `downloaded` is the file the bytes went to; `complete` is true only when
// every byte of the announced length arrived and was written.
void FinishHeroDataDownload(const Text& downloaded, bool complete);  // "sj.edb"
void FinishSkinDownload(const Text& downloaded, bool complete);      // any other name

// Stops a running download and waits for its threads (shutdown).
void StopDownloads();
