// skinhelper-cli download URL DIR NAME: one file through the program's own
// downloader, with the task settings and limits the program uses for a skin
// archive.
// The bytes arrive in a part file of this address beside the target
// (DownloadPartPath) and take the target's name only when every byte of the
// announced length was written, so a cut download never leaves a file that
// looks finished.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "base/Url.h"
#include "cli/Commands.h"
#include "net/BackgroundDownload.h"
#include "net/DownloadProtocol.h"
#include "net/Downloader.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

const char kUsage[] =
    "usage: skinhelper-cli download URL DIR NAME [--connections N]   (N from 1 to 16, 5 by default)\n";
constexpr int kMaxConnections = 16;  // what the downloader allows
constexpr int kTickMs = 250;
constexpr int kBarWidth = 24;

bool Exists(const Text& path) {
    std::error_code error;
    return std::filesystem::exists(platform::NativePath(path), error);
}

std::int64_t FileSize(const Text& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(platform::NativePath(path), error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

void Remove(const Text& path) {
    std::error_code error;
    std::filesystem::remove(platform::NativePath(path), error);
}

// What the task's threads report, read by the main thread between ticks.
struct Progress {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool complete = false;
    std::atomic<std::int64_t> total{-1};  // -1 until the size is known
    Text writtenPath;                     // the file the bytes went to
    Text reason;                          // the last status line worth showing
};

Text Mebibytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// "[#########---------------]  37 %  23.7 of 64.0 MiB  10240 Kb/s"; 0 % while
// the length is not known yet.
Text ProgressLine(std::int64_t done, std::int64_t total, std::int64_t bytesPerSecond) {
    const double fraction = total > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total)) : 0.0;
    const int filled = static_cast<int>(fraction * kBarWidth);
    Text bar = "\r[" + Text(static_cast<std::size_t>(filled), '#') +
               Text(static_cast<std::size_t>(kBarWidth - filled), '-') + "] ";
    const Text percent = std::to_string(std::lround(fraction * 100));
    bar += Text(3 - std::min<std::size_t>(3, percent.size()), ' ') + percent + " %  " + Mebibytes(done);
    if (total >= 0) bar += " of " + Mebibytes(total);
    bar += " MiB  " + std::to_string(std::lround(static_cast<double>(bytesPerSecond) / 1024.0)) + " Kb/s   ";
    return bar;
}

// Gives `written` the target's name, or the first free counter name beside
// it, as the downloader names a file whose destination exists; empty when
// none is free. A name another process takes first is never replaced.
Text SaveUnderFreeName(const Text& written, const Text& target) {
    for (int n = 0; n <= 99; ++n) {
        const Text name = n == 0 ? target : CounterName(target, n);
        if (!Exists(name) && platform::RenameNoReplace(written, name)) return name;
    }
    return Text();
}

}  // namespace

int RunDownload(const CommandLine& line, const Settings& settings) {
    if (line.positionals.size() != 4) {
        PrintError(kUsage);
        return 2;
    }
    int connections = 5;
    const Text count = line.Option("connections", "5");
    if (count.empty() || count.size() > 2 ||
        !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        (connections = std::stoi(count)) < 1 || connections > kMaxConnections) {
        PrintError(kUsage);
        return 2;
    }
    // The address and the path as the program forms them for its downloads.
    const Text url = TrimSpaces(line.positionals[1]);
    const Text target = line.positionals[2] + "\\" + line.positionals[3];
    const Text partial = DownloadPartPath(line.positionals[2], line.positionals[3], url);
    std::error_code error;
    if (!std::filesystem::is_directory(platform::NativePath(line.positionals[2]), error)) {
        PrintError("skinhelper-cli: no folder " + line.positionals[2] + "\n");
        return 1;
    }
    // Left by an earlier run that was cut off; one that another process is
    // downloading stays, and this run takes a counter name beside it.
    RemoveUnlessDownloading(partial);

    Progress progress;
    DownloadTask task = FileDownloadTask(url, partial, connections, settings.maxArchiveBytes);
    task.statusCallback = [&progress](const Text& status) {
        if (status.compare(0, 10, "connecting") == 0) return;
        std::lock_guard<std::mutex> lock(progress.mutex);
        progress.reason = status;
    };
    task.eventCallback = [&progress](std::int32_t code, std::intptr_t, std::int64_t length, std::intptr_t arg4,
                                     std::intptr_t) -> std::int32_t {
        std::lock_guard<std::mutex> lock(progress.mutex);
        if (code == kSizeKnown) {
            progress.total = length;
            progress.writtenPath = reinterpret_cast<const char*>(arg4);
        } else if (code == kTaskEnded) {
            progress.complete = arg4 == 1;
            progress.done = true;
            progress.ended.notify_all();
        }
        return kSaveUnderCounterName;
    };

    Downloader downloader(DownloaderSettingsFrom(settings));
    if (!downloader.AddTask(task)) {
        PrintError("skinhelper-cli: \"" + RedactedAddress(url) + "\" is not an http:// or https://host/path address\n");
        return 1;
    }

    const auto started = std::chrono::steady_clock::now();
    auto tick = started;
    std::int64_t lastDone = 0;
    std::unique_lock<std::mutex> lock(progress.mutex);
    while (!progress.ended.wait_for(lock, std::chrono::milliseconds(kTickMs), [&] { return progress.done; })) {
        lock.unlock();
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - tick).count();
        tick = now;
        const std::int64_t received = downloader.GetSpeed();
        lastDone = std::max(lastDone, downloader.GetDoneLength());
        PrintError(ProgressLine(lastDone, progress.total,
                                static_cast<std::int64_t>(static_cast<double>(received) / std::max(seconds, 0.001))));
        lock.lock();
    }
    const bool complete = progress.complete;
    const Text written = progress.writtenPath;
    const Text reason = progress.reason;
    lock.unlock();
    const std::int64_t total = progress.total;

    // Complete means every byte of the announced length is in the file.
    if (complete && FileSize(written) == total) {
        // The last line shows the average speed of the whole download.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        PrintError(ProgressLine(total, total,
                                static_cast<std::int64_t>(static_cast<double>(total) / std::max(seconds, 0.001))) +
                   "\n");
        const Text saved = SaveUnderFreeName(written, target);
        if (saved.empty()) {
            PrintError("skinhelper-cli: cannot name the downloaded file " + target + "\n");
            Remove(written);
            return 1;
        }
        // As the system writes it: slashes on Linux, backslashes on Windows.
        PrintOut(platform::Utf8ToCp936(platform::NativePath(saved).u8string()) + "\n");
        return 0;
    }
    if (total >= 0) PrintError(ProgressLine(lastDone, total, 0) + "\n");
    // Ours is closed: a holder is another process's download, whose file it is.
    if (!written.empty()) RemoveUnlessDownloading(written);
    PrintError("skinhelper-cli: download failed" + (reason.empty() ? Text() : " (" + reason + ")") +
               (total >= 0 ? ": incomplete, " + std::to_string(total) + " bytes announced" : Text()) + "\n");
    return 1;
}
