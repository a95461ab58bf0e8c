/*
 * Queues log lines under a mutex and lets one thread write them in batches to a file that it
 * rotates by size. Open starts that thread, Write hands it lines through `lines_`, and Close lets
 * it drain the queue before joining it. `path_`, `rotateAt_` and `size_` are set before the thread
 * starts and then belong to it, so Run uses them without the lock.
 */
#include "platform/LogFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Paths.h"

namespace platform {

bool LogFileWriter::Open(const Text& path, std::int64_t rotateAtBytes) {
    // An earlier writer must end first: it still uses the fields set below, and assigning to a
    // joinable std::thread terminates the program.
    Close();
    std::ofstream probe(NativePath(path), std::ios::binary | std::ios::app);
    if (!probe) return false;
    probe.close();
    std::error_code error;
    const auto size = std::filesystem::file_size(NativePath(path), error);
    path_ = path;
    rotateAt_ = rotateAtBytes;
    // What the file already holds counts towards the limit, so even the first line may cause a
    // rotation.
    size_ = error ? 0 : static_cast<std::int64_t>(size);
    closing_ = false;
    thread_ = std::thread(&LogFileWriter::Run, this);
    return true;
}

void LogFileWriter::Write(const Text& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable() || closing_) return;
    lines_.push_back(line + "\r\n");
    queued_.notify_one();
}

void LogFileWriter::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        queued_.notify_one();
    }
    // Joined after the lock is released, as Run needs the mutex to take the last lines. A second
    // Close finds nothing to join.
    if (thread_.joinable()) thread_.join();
}

void LogFileWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return closing_ || !lines_.empty(); });
        if (lines_.empty()) return;  // closing, and everything written
        std::deque<Text> batch;
        // Taking the whole queue at once keeps the lock short: callers of Write wait for a swap
        // and not for the disk.
        batch.swap(lines_);
        lock.unlock();
        Text bytes;
        for (const Text& line : batch) {
            // A line that would pass the limit begins the next file (a
            // line longer than the limit has a file of its own).
            const std::int64_t pending = size_ + static_cast<std::int64_t>(bytes.size());
            // With a limit of 100, 60 bytes in the file and 30 gathered, a line of 20 would make
            // 110: the 30 are appended and the log is rotated before the line is taken. An empty
            // log is not rotated.
            if (pending > 0 && pending + static_cast<std::int64_t>(line.size()) > rotateAt_) {
                Append(bytes);
                bytes.clear();
                Rotate();
            }
            bytes += line;
        }
        Append(bytes);
        lock.lock();
    }
}

bool LogFileWriter::Append(const Text& bytes) {
    if (bytes.empty()) return true;
    // Opened for each batch: another program may read or move the file between.
    std::ofstream out(NativePath(path_), std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return false;
    size_ += static_cast<std::int64_t>(bytes.size());
    return true;
}

void LogFileWriter::Rotate() {
    // Oldest first: moving the log to .1 before .1 has become .2 would overwrite the older lines.
    RemoveFileIfPresent(path_ + ".2");
    if (PathExists(path_ + ".1")) RenameOver(path_ + ".1", path_ + ".2");
    RenameOver(path_, path_ + ".1");
    size_ = 0;
}

namespace {

bool CanWriteIn(const Text& folder) {
    const Text probe = folder + "\\skinhelper.log";
    std::ofstream out(NativePath(probe), std::ios::binary | std::ios::app);
    return static_cast<bool>(out);
}

}  // namespace

Text ChooseLogFolder(const Text& programFolder) {
    if (!programFolder.empty() && CanWriteIn(programFolder)) return programFolder;
    const Text local = LocalDataFolder();
    if (local.empty()) return Text();
    const Text folder = local + "\\skinhelper";
    std::error_code error;
    std::filesystem::create_directories(NativePath(folder), error);
    // The result of create_directories is not looked at, since this probe decides whether the
    // folder can be used.
    return CanWriteIn(folder) ? folder : Text();
}

}  // namespace platform
