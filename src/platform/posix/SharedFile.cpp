/*
 * Gives access to one file that several holders may have open: reads and writes go to explicit
 * offsets, and locks on byte ranges never wait. OpenShared yields the file that the other file
 * calls take; a caller locks a range, works on it and unlocks it. The file's own position is not
 * used, so no call depends on where an earlier one ended. Helpers for full paths, time and sleep
 * stand beside them.
 */
#include "platform/SharedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/FileCalls.h"
#include "platform/Paths.h"

namespace platform {

void CloseNativeFile(int fd) {
    ::close(fd);
}

namespace {

FileOpenResult OpenFailure(int error) {
    switch (error) {
        case ENOENT:
        // Part of the path is a file and not a folder, so nothing can lie below it.
        case ENOTDIR:
            return FileOpenResult::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return FileOpenResult::Denied;
        case ETXTBSY:
        case EBUSY:
            return FileOpenResult::InUse;
        default:
            return FileOpenResult::Failed;
    }
}

// Sets or clears a lock without waiting; a length of 0 reaches to the end of the file, however far
// it grows. The lock belongs to the open file description and not to the process, so two opens
// within one process conflict as well.
bool SetOfdLock(int fd, short type, std::int64_t offset, std::int64_t length, int* error) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    lock.l_pid = 0;  // required by open-file-description locks
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    *error = errno;
    return false;
}

}  // namespace

namespace file_calls {

FileOpenResult OpenShared(const Text& path, UniqueFile& file) {
    const std::filesystem::path native = NativePath(path);
    // Linux lets anyone delete an open file; only Windows keeps it in place.
    UniqueFile opened(::open(native.c_str(), O_RDWR | O_CLOEXEC));
    if (!opened) return OpenFailure(errno);
    struct stat info {};
    if (::fstat(opened.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return FileOpenResult::Failed;
    // The caller's file changes only here, after the type check, so a failed open leaves it as it
    // was.
    file = std::move(opened);
    return FileOpenResult::Opened;
}

// A call that a signal interrupts is repeated. The result can be less than size; 0 for a size
// above 0 is the end of the file, and -1 an error.
std::int64_t ReadAt(const UniqueFile& file, void* data, std::size_t size, std::int64_t offset) {
    for (;;) {
        const ssize_t n = ::pread(file.Get(), data, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::int64_t WriteAt(const UniqueFile& file, const void* data, std::size_t size, std::int64_t offset) {
    for (;;) {
        // The count can be less than size here too, and a write beyond the end makes the file
        // longer.
        const ssize_t n = ::pwrite(file.Get(), data, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::int64_t Length(const UniqueFile& file) {
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) return -1;
    return info.st_size;
}

bool SetLength(const UniqueFile& file, std::int64_t length) {
    // Bytes added beyond the old end read as zero.
    return ::ftruncate(file.Get(), length) == 0;
}

LockResult TryLock(const UniqueFile& file, std::int64_t offset, std::int64_t length) {
    int error = 0;
    if (SetOfdLock(file.Get(), F_WRLCK, offset, length, &error)) return LockResult::Locked;
    // Both codes mean that another holder has a lock on part of the range, which may pass; other
    // errors are failures of the call itself.
    return error == EAGAIN || error == EACCES ? LockResult::Conflict : LockResult::Failed;
}

void Unlock(const UniqueFile& file, std::int64_t offset, std::int64_t length) {
    int error = 0;
    SetOfdLock(file.Get(), F_UNLCK, offset, length, &error);
}

}  // namespace file_calls

Text FullPathOf(const Text& path) {
    std::error_code error;
    // Links are resolved in the part of the path that exists, and the rest is kept as text, so the
    // file itself may be missing. On an error the path is only made absolute.
    const std::filesystem::path full = std::filesystem::weakly_canonical(NativePath(path), error);
    return error ? PathText(std::filesystem::absolute(NativePath(path), error)) : PathText(full);
}

std::uint64_t TickCountMs() {
    // A steady clock does not follow changes of the system time; only the difference of two
    // results has a meaning.
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
