#include "platform/FileLock.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>

#include "platform/FailPoint.h"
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

// Tries to lock byte `at` until `deadline`, with pauses growing to 20 ms.
bool WaitForByte(int fd, off_t at, std::uint64_t deadline) {
    int pause = 1;
    for (;;) {
        if (LockByte(fd, at, F_WRLCK)) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
        if (TickCountMs() >= deadline) {
            errno = ETIMEDOUT;  // a conflict says EACCES too: not the reason to give
            return false;
        }
        SleepMs(pause);
        pause = std::min(pause * 2, 20);
    }
}

}  // namespace

bool FileLock::Acquire(const Text& path, int timeoutMs) {
    Release();
    if (InjectedFailure(path)) return false;
    const int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const std::uint64_t deadline = TickCountMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
    // The turnstile (byte 1), then the lock (byte 0); the turnstile is let go at once.
    const bool held = WaitForByte(fd, 1, deadline) && WaitForByte(fd, 0, deadline);
    LockByte(fd, 1, F_UNLCK);
    if (!held) {
        ::close(fd);
        return false;
    }
    file_.Reset(fd);
    return true;
}

bool FileLock::IsHeld() const {
    return static_cast<bool>(file_);
}

void FileLock::Release() {
    file_.Reset();  // closing the file drops its lock
}

}  // namespace platform
