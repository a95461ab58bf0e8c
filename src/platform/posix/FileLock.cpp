#include "platform/FileLock.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>

#include "platform/FailPoint.h"
#include "platform/FileCalls.h"
#include "platform/Paths.h"
#include "platform/SharedFile.h"

namespace platform {

namespace {

// Byte `at` of the open file locked (F_WRLCK) or let go (F_UNLCK), without waiting.
bool LockByte(int fd, off_t at, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Tries to lock byte `at` until `deadline`.
bool WaitForByte(int fd, off_t at, std::uint64_t deadline) {
    const file_calls::Retried locked = file_calls::RetryUntil(deadline, [&] {
        if (LockByte(fd, at, F_WRLCK)) return file_calls::Try::Done;
        return errno == EAGAIN || errno == EACCES || errno == EINTR ? file_calls::Try::Again : file_calls::Try::Failed;
    });
    if (locked == file_calls::Retried::TimedOut)
        errno = ETIMEDOUT;  // a conflict says EACCES too: not the reason to give
    return locked == file_calls::Retried::Done;
}

}  // namespace

bool FileLock::Acquire(const Text& path, int timeoutMs) {
    Release();
    if (InjectedFailure(path)) return false;
    UniqueFile file(::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!file) return false;
    const std::uint64_t deadline = TickCountMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
    // The turnstile (byte 1), then the lock (byte 0); the turnstile is let go at once.
    const bool held = WaitForByte(file.Get(), 1, deadline) && WaitForByte(file.Get(), 0, deadline);
    LockByte(file.Get(), 1, F_UNLCK);
    if (!held) return false;
    file_ = std::move(file);
    return true;
}

}  // namespace platform
