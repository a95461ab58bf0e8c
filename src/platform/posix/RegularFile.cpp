#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/Paths.h"

namespace platform {

namespace {

struct Descriptor {
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};

}  // namespace

ReadResult ReadFileUpTo(const Text& path, std::size_t limit, Bytes& content) {
    content.clear();
    // O_NONBLOCK: opening a pipe without a writer would wait for one; the
    // type check below turns it away.
    const Descriptor file(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return ReadResult::Failed;
    return ReadOpenFile(
        static_cast<std::uint64_t>(info.st_size), limit,
        [&file](std::uint8_t* data, std::size_t count) {
            for (;;) {
                const ssize_t n = ::read(file.fd, data, count);
                if (n >= 0 || errno != EINTR) return static_cast<std::int64_t>(n);
            }
        },
        content);
}

}  // namespace platform
