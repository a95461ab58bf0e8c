// What whoever starts a background download hands over: where the bytes come
// from and go, the largest file it accepts, and the step that hears the end.
#pragma once

#include <cstdint>
#include <functional>

#include "base/Text.h"
#include "net/DownloadFailure.h"

struct DownloadRequest {
    Text address;    // "http[s]://host[:port]/path"
    Text directory;  // the folder of the target; the bytes go to a part file there
    Text fileName;   // the target's name, which names the part file
    // The largest length accepted: a file announced larger (or larger than
    // the volume's free space) is not downloaded, and the task ends at once.
    std::int64_t maxLength = 0;
    // Runs on the downloader's thread when the download ends; the
    // downloader is free by then, so it may start the next download.
    std::function<void(const DownloadEnd& end)> ended;
};
