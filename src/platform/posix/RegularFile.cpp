#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/FileCalls.h"
#include "platform/Paths.h"

namespace platform::file_calls {

ReadResult OpenRegular(const Text& path, UniqueFile& file, std::uint64_t& size) {
    // O_NONBLOCK: opening a pipe without a writer would wait for one; the
    // type check below turns it away.
    file.Reset(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return ReadResult::Failed;
    size = static_cast<std::uint64_t>(info.st_size);
    return ReadResult::Read;
}

std::int64_t Read(const UniqueFile& file, std::uint8_t* data, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(file.Get(), data, count);
        if (n >= 0 || errno != EINTR) return static_cast<std::int64_t>(n);
    }
}

}  // namespace platform::file_calls
