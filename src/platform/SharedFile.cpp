/*
 * Positioned reads, writes and locks on one open file, passed on to the system's calls. Open must
 * succeed first: without a handle each operation returns its own failure value, and Unlock does
 * nothing. No file position is kept, so every transfer names its offset.
 */
#include "platform/SharedFile.h"

#include "platform/FileCalls.h"

namespace platform {

namespace calls = file_calls;

FileOpenResult SharedFile::Open(const Text& path) {
    // The previous file is let go even when the new one then fails to open.
    Close();
    return calls::OpenShared(path, file_);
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
    // One call may move fewer bytes than asked: after 300 of 1000 bytes at offset 50, the next
    // asks for 700 at 350.
    while (done < size) {
        const std::int64_t n = calls::ReadAt(file_, static_cast<char*>(data) + done, size - done,
                                             offset + static_cast<std::int64_t>(done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool SharedFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
    if (!file_ || offset < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const std::int64_t n = calls::WriteAt(file_, static_cast<const char*>(data) + done, size - done,
                                              offset + static_cast<std::int64_t>(done));
        // Zero ends the loop too, which could otherwise spin forever; bytes already written stay
        // in the file.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t SharedFile::Length() {
    return file_ ? calls::Length(file_) : -1;
}

bool SharedFile::SetLength(std::int64_t length) {
    return file_ && length >= 0 && calls::SetLength(file_, length);
}

LockResult SharedFile::TryLock(std::int64_t offset, std::int64_t length) {
    return file_ ? calls::TryLock(file_, offset, length) : LockResult::Failed;
}

void SharedFile::Unlock(std::int64_t offset, std::int64_t length) {
    if (file_) calls::Unlock(file_, offset, length);
}

}  // namespace platform
