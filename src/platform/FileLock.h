// A lock that processes and threads take on one lock file before they
// read, change and rewrite files that belong together (the archive list, its
// backup and the record). flock on Linux and LockFileEx on Windows belong to
// the open file, not the process: two opens exclude each other even in one
// process, and the system drops the lock of a process that dies.
#pragma once

#include <cstdint>

#include "base/Text.h"

namespace platform {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the lock file when missing and takes the lock, waiting up to
    // `timeoutMs` while another holder has it. False when the file cannot be
    // opened or the wait ran out. The file itself stays: removing it would let
    // a waiter lock a file that a newcomer no longer sees.
    bool Acquire(const Text& path, int timeoutMs);
    bool IsHeld() const;
    void Release();

private:
#ifdef _WIN32
    void* handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
#else
    int fd_ = -1;
#endif
};

}  // namespace platform
