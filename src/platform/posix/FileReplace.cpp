/*
 * The steps for replacing a file as a whole. WriteNewTemporary puts the content into a new file
 * and flushes it; ReplaceWithRetries then renames that over the target, so a reader finds the old
 * content or the new, never a mixture. Both names must lie on one file system, since rename fails
 * across two.
 */
#include "platform/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/FailPoint.h"
#include "platform/Paths.h"
#include "platform/UniqueHandle.h"

namespace platform {

namespace {

bool WriteAll(int fd, const Text& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
        // A signal that came before any byte was written is no failure: the same write is tried
        // again.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

Text WriteNewTemporary(const Text& path, const Text& content) {
    // Only a name already taken leads to another attempt; other errors give up at once with an
    // empty name.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const Text temporary = UniqueTemporaryName(path, static_cast<unsigned long>(::getpid()));
        if (FailPoint(path)) return Text();
        UniqueFile file(::open(NativePath(temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file) {
            if (errno == EEXIST) continue;  // someone else's, or a crashed writer's: never touch it
            return Text();
        }
        FailPoint();
        bool written = WriteAll(file.Get(), content);
        FailPoint();
        // Runs even after a failed write, whose result `&& written` preserves. Without the flush,
        // a crash after the rename could leave the target incomplete.
        written = ::fsync(file.Get()) == 0 && written;
        // Closed here, not by the owner: a failed close is a failed write.
        written = ::close(file.Release()) == 0 && written;
        if (written) return temporary;
        RemoveFileIfPresent(temporary);
        return Text();
    }
    return Text();
}

bool ReplaceWithRetries(const Text& from, const Text& to) {
    // Linux replaces a file that others hold open: one attempt is enough.
    if (FailPoint(to)) return false;
    return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

// Symbolic links are followed; a directory or a missing file gives -1.
std::int64_t RegularFileSize(const Text& path) {
    std::error_code error;
    const std::filesystem::path native = NativePath(path);
    if (!std::filesystem::is_regular_file(native, error)) return -1;
    const std::uintmax_t size = std::filesystem::file_size(native, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

bool RemoveFileIfPresent(const Text& path) {
    if (FailPoint(path)) return false;
    return ::unlink(NativePath(path).c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
