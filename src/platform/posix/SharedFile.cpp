#include "platform/SharedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/Paths.h"

namespace platform {

void CloseNativeFile(int fd) {
    ::close(fd);
}

FileOpenResult SharedFile::Open(const Text& path) {
    Close();
    const std::filesystem::path native = NativePath(path);
    // Linux lets anyone delete an open file; only Windows keeps it in place.
    const int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case ENOENT:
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
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileOpenResult::Failed;
    }
    file_.Reset(fd);
    return FileOpenResult::Opened;
}

void SharedFile::Close() {
    file_.Reset();
}

bool SharedFile::IsOpen() const {
    return static_cast<bool>(file_);
}

std::size_t SharedFile::ReadAt(std::int64_t offset, void* data, std::size_t size) {
    if (!file_ || offset < 0) return 0;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(file_.Get(), static_cast<char*>(data) + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool SharedFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
    if (!file_ || offset < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(file_.Get(), static_cast<const char*>(data) + done, size - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t SharedFile::Length() {
    struct stat info {};
    if (!file_ || ::fstat(file_.Get(), &info) != 0) return -1;
    return info.st_size;
}

bool SharedFile::SetLength(std::int64_t length) {
    return file_ && length >= 0 && ::ftruncate(file_.Get(), length) == 0;
}

namespace {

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

LockResult SharedFile::TryLock(std::int64_t offset, std::int64_t length) {
    if (!file_) return LockResult::Failed;
    int error = 0;
    if (SetOfdLock(file_.Get(), F_WRLCK, offset, length, &error)) return LockResult::Locked;
    return error == EAGAIN || error == EACCES ? LockResult::Conflict : LockResult::Failed;
}

void SharedFile::Unlock(std::int64_t offset, std::int64_t length) {
    int error = 0;
    if (file_) SetOfdLock(file_.Get(), F_UNLCK, offset, length, &error);
}

Text FullPathOf(const Text& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(NativePath(path), error);
    return error ? PathText(std::filesystem::absolute(NativePath(path), error)) : PathText(full);
}

std::uint64_t TickCountMs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
