// A file that several processes read and write at the same time, with
// byte-range locks between them: LockFileEx on Windows, open-file-description
// locks on Linux (classic POSIX record locks belong to the process and vanish
// when any of its descriptors of the file closes, so they cannot keep two
// opens apart). Reads and writes are positioned and unbuffered: each goes to
// the operating system at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Text.h"
#include "platform/UniqueHandle.h"

namespace platform {

enum class FileOpenResult { Opened, NotFound, Denied, InUse, Failed };
enum class LockResult { Locked, Conflict, Failed };

class SharedFile {
public:
    // Move-only: the handle is closed once, by its last owner.
    SharedFile() = default;
    SharedFile(SharedFile&&) noexcept = default;
    SharedFile& operator=(SharedFile&&) noexcept = default;

    // Opens an existing file for reading and writing. Other processes may
    // read and write it meanwhile; on Windows they cannot delete it.
    FileOpenResult Open(const Text& path);
    void Close();
    bool IsOpen() const;

    // Bytes read at `offset`: fewer than `size` at the end of the file, 0 on failure.
    std::size_t ReadAt(std::int64_t offset, void* data, std::size_t size);
    bool WriteAt(std::int64_t offset, const void* data, std::size_t size);
    // -1 on failure.
    std::int64_t Length();
    bool SetLength(std::int64_t length);

    // One attempt at an exclusive lock of `length` bytes from `offset`.
    LockResult TryLock(std::int64_t offset, std::int64_t length);
    void Unlock(std::int64_t offset, std::int64_t length);

private:
    UniqueFile file_;
};

// The absolute form of a path, for telling whether two paths name one file.
Text FullPathOf(const Text& path);

// Milliseconds of a steady clock, for pauses between attempts.
std::uint64_t TickCountMs();
void SleepMs(int milliseconds);

}  // namespace platform
