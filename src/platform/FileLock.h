// A lock that processes and threads take on one lock file before they
// read, change and rewrite files that belong together (the archive list, its
// backup and the record). Open-file byte locks (fcntl F_OFD_SETLK on Linux,
// LockFileEx on Windows) belong to the open file, not the process: two opens
// exclude each other even in one process, and the system drops the lock of a
// process that dies.
//
// Waiting is fair between two takers: a waiter first holds the file's second
// byte (the turnstile) while it waits for the first, so a holder that lets go
// and comes straight back waits behind it instead of taking the lock again.
#pragma once

#include <cstdint>

#include "base/Text.h"
#include "platform/UniqueHandle.h"

namespace platform {

class FileLock {
public:
    // Move-only: the handle is closed once, by its last owner.
    FileLock() = default;
    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept = default;

    // Creates the lock file when missing and takes the lock, waiting up to
    // `timeoutMs` while another holder has it. False when the file cannot be
    // opened or the wait ran out. The file itself stays: removing it would let
    // a waiter lock a file that a newcomer no longer sees.
    bool Acquire(const Text& path, int timeoutMs);
    bool IsHeld() const;
    void Release();

private:
    UniqueFile file_;
};

}  // namespace platform
