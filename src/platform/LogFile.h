// The log file's one writer: lines queued by any thread are written in order
// by a thread of its own, so no thread waits on the disk. The file is rotated
// when it would pass its limit: NAME.log.2 goes, NAME.log.1 becomes .2, the
// log becomes .1, and a new log is begun (three files at most).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "base/Text.h"

namespace platform {

class LogFileWriter {
public:
    LogFileWriter() = default;
    ~LogFileWriter() { Close(); }
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Appends to the file `path` from now on; false when it cannot be written.
    bool Open(const Text& path, std::int64_t rotateAtBytes = 1 << 20);
    // Queues one line (its line end is added).
    void Write(const Text& line);
    // Writes every queued line and ends the writer thread.
    void Close();

private:
    void Run();
    bool Append(const Text& bytes);
    void Rotate();

    Text path_;
    std::int64_t rotateAt_ = 0;
    std::int64_t size_ = 0;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Text> lines_;
    bool closing_ = false;
    std::thread thread_;
};

// The folder the program's log goes to: `programFolder` when a file can be
// made there, else the user's local application-data folder under
// "skinhelper" (made when missing); empty when neither can be written.
Text ChooseLogFolder(const Text& programFolder);

}  // namespace platform
