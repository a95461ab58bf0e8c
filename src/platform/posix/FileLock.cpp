#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>

#include "platform/Paths.h"
#include "platform/SharedFile.h"

namespace platform {

FileLock::~FileLock() {
    Release();
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool FileLock::Acquire(const Text& path, int timeoutMs) {
    Release();
    const int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const std::uint64_t deadline = TickCountMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
    int pause = 1;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || TickCountMs() >= deadline) break;
        SleepMs(pause);
        pause = std::min(pause * 2, 20);
    }
    ::close(fd);
    return false;
}

bool FileLock::IsHeld() const {
    return fd_ >= 0;
}

void FileLock::Release() {
    if (fd_ >= 0) ::close(fd_);  // closing the file drops its lock
    fd_ = -1;
}

}  // namespace platform
