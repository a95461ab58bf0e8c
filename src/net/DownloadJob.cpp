/*
 * Runs one download from its start to its final event, with a control thread and several
 * connection threads. Control starts a single connection; once that one learns the length,
 * StartFile settles the path, locks the file and builds the plan, and Control reports the size and
 * starts the rest. Connections queue the reason they ended, Control drains that queue, and when
 * none is left it joins the threads and calls End. `mutex` guards the path, plan, flags and queue,
 * and `changed` announces changes to them; the caller's callbacks run with `mutex` released.
 */
#include "net/DownloadJob.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/Log.h"
#include "base/Url.h"
#include "platform/DiskSpace.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"

namespace {

// Connections per task: the field asks for "up to"; more than this only
// burdens the server.
constexpr int kMaxConnections = 16;

// The same figure sets the parts of the plan, the number of threads and the limit on replacements,
// so take it from here and not from the task: 0 gives 1, 40 gives 16.
int ConnectionCount(const DownloadTask& task) {
    return std::clamp(task.connections, 1, kMaxConnections);
}

// Size of an existing file at `path`, -1 when nothing is there.
std::int64_t ExistingSize(const Text& path) {
    // The platform's questions: std::filesystem's stat() refuses a long path's "\\?\" form.
    if (!platform::PathExists(path)) return -1;
    // Something that exists but reports a negative size counts as 0, so that -1 keeps its one
    // meaning of a free path.
    return std::max<std::int64_t>(platform::RegularFileSize(path), 0);
}

// Creates the file when missing and never truncates it: a task of another
// process may have made it since we looked, and its bytes are its own.
bool CreateUnlessPresent(const Text& path) {
    // Append mode is what keeps existing bytes; an ofstream opened without it would truncate the
    // file here, before the lock is tried.
    std::ofstream out(platform::NativePath(path), std::ios::binary | std::ios::app);
    return static_cast<bool>(out);
}

}  // namespace

// `task` is a const copy, so the parts that may change during the download, savePath and
// effectiveUrl_, start as separate copies of its fields. A task without a referer gets one derived
// from its own address.
DownloadJob::DownloadJob(const DownloadTask& copy, const DownloaderSettings& global, const DownloadAddress& parsed)
    : task(copy),
      settings(global),
      address(parsed),
      referer(copy.referer.empty() ? DefaultReferer(copy.url) : copy.referer),
      savePath(copy.savePath),
      effectiveUrl_(copy.url) {
    // A save path that names a folder gets the address's file name.
    if (!savePath.empty() && savePath.back() == '\\') savePath += FileNameFromPath(address.path);
}

namespace {

// The status line of a failure that has no words of its own.
Text FailureLine(const DownloadFailure& failure) {
    switch (failure.kind) {
        case DownloadFailureKind::HttpStatus:
            return "HTTP status " + std::to_string(failure.status);
        case DownloadFailureKind::ProxyStatus:
            return "proxy status " + std::to_string(failure.status);
        case DownloadFailureKind::NoLength:
            return "no length";
        case DownloadFailureKind::TimedOut:
            return "timed out";
        // Status compares against this exact text to count cuts; reword it in both places or the
        // count stays at 0.
        case DownloadFailureKind::ConnectionCut:
            return "connection cut";
        case DownloadFailureKind::CannotConnect:
            return "cannot connect";
        case DownloadFailureKind::CannotWrite:
            return "cannot write the file" +
                   (failure.systemError ? " (system error " + std::to_string(failure.systemError) + ")" : Text());
        default:
            // A refused certificate says why in the user's words.
            return DownloadFailureText(failure);
    }
}

}  // namespace

// Call it without `mutex` held: both steps run the caller's code, and a callback that asks for
// DoneBytes, for example, would block on a mutex its own thread holds.
void DownloadJob::Fail(const DownloadFailure& failure, const Text& line) {
    if (task.failureCallback) task.failureCallback(failure);
    Status(line.empty() ? FailureLine(failure) : line);
}

void DownloadJob::FailToWrite(unsigned long systemError) {
    Fail({DownloadFailureKind::CannotWrite, 0, platform::TlsFailure::None, systemError});
}

// The counters are driven by the wording of the line: a "retry " prefix or exactly "connection
// cut". rfind with position 0 can match only at the start, which makes it a prefix test.
void DownloadJob::Status(const Text& line) const {
    if (line.rfind("retry ", 0) == 0) ++retries;
    if (line == "connection cut") ++cuts;
    // Connecting is logged by the connection's result, not each attempt.
    if (line.rfind("connecting ", 0) != 0) Log("download", line);
    if (task.statusCallback) task.statusCallback(line);
}

// The thread holds a shared_ptr, so the job outlives it even if every other holder lets go; the
// job must therefore itself be owned by a shared_ptr. Ids count from 1 because the plan reads
// owner 0 as "nobody".
void DownloadJob::StartConnection() {
    // Called with `mutex` held.
    const int id = nextId_++;
    ++activeConnections;
    std::shared_ptr<DownloadJob> self = shared_from_this();
    threads_.emplace_back([self, id] { RunDownloadConnection(self, id); });
}

// Null until StartFile succeeds. The pointer is used after the lock is gone, which holds for
// connection threads because End frees the plan only after Control has joined them. Other threads
// should ask through DoneBytes, which stays under the lock.
DownloadPlan* DownloadJob::Plan() {
    std::lock_guard<std::mutex> lock(mutex);
    return plan_.get();
}

std::int64_t DownloadJob::DoneBytes() {
    std::lock_guard<std::mutex> lock(mutex);
    return plan_ ? plan_->DoneBytes() : 0;
}

Text DownloadJob::EffectiveUrl() {
    std::lock_guard<std::mutex> lock(mutex);
    return effectiveUrl_;
}

void DownloadJob::SetEffectiveUrl(const Text& url) {
    std::lock_guard<std::mutex> lock(mutex);
    effectiveUrl_ = url;
}

// True when the whole time passed, false when the task was stopped, even if that was before the
// call. A negative time counts as 0 and only tests the flag.
bool DownloadJob::PauseUnlessStopped(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    return !changed.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return stop.load(); });
}

bool DownloadJob::StartFile(std::int64_t total, int owner) {
    Text path;
    {
        std::lock_guard<std::mutex> lock(mutex);
        path = savePath;
    }
    bool ok = true;
    const std::int64_t existing = ExistingSize(path);
    if (existing >= 0) {
        std::int32_t answer = kSaveUnderCounterName;
        if (task.eventCallback) {
            {
                // RenameTask delivers its path while the callback runs, so the window is opened
                // and an old answer cleared beforehand, and the lock is dropped during the call.
                std::lock_guard<std::mutex> lock(mutex);
                renaming = true;
                renamedPath.clear();
            }
            answer = task.eventCallback(kDestinationExists, static_cast<std::intptr_t>(existing), total, 0, Handle());
            std::lock_guard<std::mutex> lock(mutex);
            renaming = false;
            if (answer == kCallbackRenamed) path = renamedPath;
        }
        if (answer == kAbandonTask || (answer == kCallbackRenamed && path.empty())) {
            ok = false;
        } else if (answer != kCallbackRenamed) {
            // Any other answer, and a task without a callback, lands here: the first free name
            // with a counter from 1 to 99 is taken, and with all of them in use the start fails.
            const Text original = path;
            path.clear();
            for (int n = 1; n <= 99 && path.empty(); ++n)
                if (ExistingSize(CounterName(original, n)) < 0) path = CounterName(original, n);
            if (path.empty()) ok = false;
        }
    }
    // Held from here to the task's end; a file that another task holds is not ours to write.
    unsigned long writeError = 0;
    // Truncation comes last, once the lock is held, so a file that another task is writing keeps
    // its bytes. The chain ends at the first step that fails, and the system error is read right
    // after it, before another call can replace it.
    if (ok && !(CreateUnlessPresent(path) && file.Open(path) == platform::FileOpenResult::Opened &&
                file.TryLock(kWritingLockOffset, 1) == platform::LockResult::Locked && file.SetLength(0))) {
        ok = false;
        writeError = platform::LastSystemError();
    }

    // Told before the lock is taken, since it runs callbacks. An abandoned task comes this way
    // too, with system error 0.
    if (!ok) FailToWrite(writeError);
    std::lock_guard<std::mutex> lock(mutex);
    savePath = path.empty() ? savePath : path;
    total_ = total;
    sizeKnown_ = true;
    startFailed_ = !ok;
    if (ok) {
        plan_ = std::make_unique<DownloadPlan>(total, ConnectionCount(task));
        // The plan is still invisible to other threads here, so the calling connection gets the
        // first segment without competition.
        plan_->CheckOut(owner, platform::TickCountMs());
    }
    changed.notify_all();
    return ok;
}

// Only queues the reason; Control lowers activeConnections when it takes the entry. It relies on
// one call per started connection: a missing one would leave it waiting forever.
void DownloadJob::ConnectionEnded(ConnectionEnd why) {
    std::lock_guard<std::mutex> lock(mutex);
    ended_.push_back(why);
    changed.notify_all();
}

// The flag is set under the mutex so that a thread between testing it and going to sleep cannot
// miss the wake-up.
void DownloadJob::Stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    changed.notify_all();
}

// Restarts the stall clock that Control watches. Empty reads are ignored, so they cannot keep a
// silent server's task alive.
void DownloadJob::Received(std::int64_t bytes) {
    if (bytes <= 0) return;
    receivedSinceQuery += bytes;
    receivedTotal += bytes;
    lastReceiveMs = platform::TickCountMs();
}

bool DownloadJob::RefuseLength(std::int64_t total) {
    // A maxLength of 0 or less means no limit, and a length equal to the limit is accepted.
    if (task.maxLength > 0 && total > task.maxLength) {
        Fail({DownloadFailureKind::TooLarge}, "too large: " + std::to_string(total) + " bytes announced, at most " +
                                                  std::to_string(task.maxLength));
        return true;
    }
    Text path;
    {
        std::lock_guard<std::mutex> lock(mutex);
        path = savePath;
    }
    // 0x5C can be the second byte of a double-byte character: search by characters.
    const int slash = std::max(FindTextReverse(path, "\\"), FindTextReverse(path, "/"));
    // Positions count from 1 here, and below 1 means no separator: in "D:\a\b.zip" the last one is
    // at 5, which leaves "D:\a". The inner max keeps the root of a path such as "\b.zip".
    const Text folder = slash < 1 ? Text(".") : path.substr(0, static_cast<std::size_t>(std::max(slash - 1, 1)));
    const std::int64_t free = platform::FreeDiskBytes(folder);
    // A negative answer means the free space is unknown, and the download goes on.
    if (free >= 0 && free < total) {
        Fail({DownloadFailureKind::DiskFull}, "not enough free space: " + std::to_string(total) +
                                                  " bytes announced, " + std::to_string(free) + " free");
        return true;
    }
    return false;
}

void DownloadJob::End(std::int64_t length, bool complete) {
    bool rangesRefused = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        rangesRefused = plan_ && plan_->RangesRefused();
        plan_.reset();
    }
    const double seconds = static_cast<double>(platform::TickCountMs() - startedMs_) / 1000;
    const std::int64_t received = receivedTotal.load();
    char speed[32];
    // The floor of 0.001 s avoids a division by zero when a task ends within the same tick.
    // 5242880 bytes in 2.5 s print as 2048.0.
    std::snprintf(speed, sizeof speed, "%.1f", static_cast<double>(received) / 1024 / std::max(seconds, 0.001));
    Log("download", Text(complete                            ? "complete"
                         : stop && !stalled_ && !fileFailed_ ? "stopped"
                                                             : "failed") +
                        ": " + std::to_string(length) + " bytes, " + std::to_string(received) + " received in " +
                        std::to_string(static_cast<long long>(seconds * 1000)) + " ms (" + speed + " KiB/s), " +
                        std::to_string(retries.load()) + " retries, " + std::to_string(cuts.load()) + " cuts" +
                        (rangesRefused ? ", ranges refused" : ""));
    file.Close();
    finished = true;
    if (task.eventCallback) task.eventCallback(kTaskEnded, Handle(), length, complete ? 1 : 0, Handle());
}

void DownloadJob::Control() {
    startedMs_ = platform::TickCountMs();
    if (address.ftp) {
        // FTP is not spoken: the task ends at once, incomplete.
        End(0, false);
        return;
    }
    Log("download", "start " + RedactedAddress(task.url) + " with " + std::to_string(ConnectionCount(task)) +
                        " connections into " + savePath);
    std::unique_lock<std::mutex> lock(mutex);
    lastReceiveMs = platform::TickCountMs();
    StartConnection();
    const auto pending = [this] { return (sizeKnown_ && !sizeReported_) || !ended_.empty(); };
    for (;;) {
        if (settings.stallGiveUpMs > 0 && !stop) {
            // Retries alone could hold a dead server for hours.
            const std::uint64_t idle = platform::TickCountMs() - lastReceiveMs;
            const std::uint64_t limit = static_cast<std::uint64_t>(settings.stallGiveUpMs);
            if (idle >= limit) {
                stalled_ = true;
                stop = true;
                changed.notify_all();
                lock.unlock();  // the status callback is the caller's code
                Fail({DownloadFailureKind::TimedOut}, "no data for " + std::to_string(settings.stallGiveUpMs) + " ms");
                lock.lock();
                continue;
            }
            // Sleeps only for what is left of the limit: with 60000 ms allowed and 45000 idle,
            // 15000 more. On a timeout the loop measures again, as bytes may have arrived
            // meanwhile without waking it.
            if (!changed.wait_for(lock, std::chrono::milliseconds(limit - idle), pending)) continue;
        } else {
            changed.wait(lock, pending);
        }
        if (sizeKnown_ && !sizeReported_) {
            sizeReported_ = true;
            // The pointer stays good without the lock because savePath is final once sizeKnown_ is
            // set.
            const Text* path = &savePath;
            lock.unlock();
            if (task.eventCallback)
                task.eventCallback(kSizeKnown, Handle(), total_, reinterpret_cast<std::intptr_t>(path->c_str()),
                                   Handle());
            lock.lock();
            if (startFailed_) {
                stop = true;
                changed.notify_all();
            } else if (!stop) {
                // Counts from 1 because the connection that learned the length is still one of the
                // total.
                for (int i = 1; i < ConnectionCount(task); ++i) StartConnection();
            }
        }
        while (!ended_.empty()) {
            const ConnectionEnd why = ended_.front();
            ended_.pop_front();
            --activeConnections;
            if (why == ConnectionEnd::Failed) {
                fileFailed_ = true;
                stop = true;
                changed.notify_all();
            }
            // A connection that met a server ignoring ranges hands its part
            // to one that streams the file from the start; bounded, so a
            // server that mangles every answer cannot keep us spawning.
            if (why == ConnectionEnd::RangeRefused && !stop && replacements_ < ConnectionCount(task)) {
                ++replacements_;
                StartConnection();
            }
        }
        if (activeConnections == 0 && ended_.empty()) break;
    }
    // Joined with the mutex released, since a thread that still needed it could otherwise never
    // finish.
    std::vector<std::thread> threads = std::move(threads_);
    lock.unlock();
    for (std::thread& t : threads) t.join();

    lock.lock();
    const bool stopped = stop.load() && !startFailed_ && !fileFailed_ && !stalled_;
    const bool complete = plan_ && plan_->Complete() && !fileFailed_;
    const std::int64_t done = plan_ ? plan_->DoneBytes() : 0;
    // For a 1000-byte file with 400 bytes done, a stopped task reports 400 and a failed one 1000;
    // with the length never learned it is the bytes done, 0.
    const std::int64_t length = complete ? total_ : (stopped || total_ < 0 ? done : total_);
    lock.unlock();
    End(length, complete);
}
