#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>

#include "platform/Paths.h"
#include "platform/SharedFile.h"

namespace platform {

bool FileLock::Acquire(const Text& path, int timeoutMs) {
    Release();
    const int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const std::uint64_t deadline = TickCountMs() + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
    int pause = 1;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            file_.Reset(fd);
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
    return static_cast<bool>(file_);
}

void FileLock::Release() {
    file_.Reset();  // closing the file drops its lock
}

}  // namespace platform
