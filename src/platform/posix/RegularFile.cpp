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

Bytes ReadRegularFile(const Text& path, std::size_t maxBytes) {
    // O_NONBLOCK: opening a pipe without a writer would wait for one; the
    // type check below turns it away.
    const Descriptor file(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) > maxBytes)
        return Bytes();
    return ReadOpenFile(static_cast<std::size_t>(info.st_size), maxBytes,
                        [&file](std::uint8_t* data, std::size_t count) {
                            for (;;) {
                                const ssize_t n = ::read(file.fd, data, count);
                                if (n >= 0 || errno != EINTR) return static_cast<std::int64_t>(n);
                            }
                        });
}

}  // namespace platform
