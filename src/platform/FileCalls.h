// The system's file calls behind SharedFile and ReadFileUpTo, in one form for
// both systems: the win32/ and posix/ twins of SharedFile.cpp and
// RegularFile.cpp define them, the shared files build on them. And the wait
// both twins of FileLock use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/Text.h"
#include "platform/RegularFile.h"
#include "platform/SharedFile.h"
#include "platform/UniqueHandle.h"

namespace platform::file_calls {

// Opens the existing regular file at `path` for reading and writing, shared
// as SharedFile describes; `file` is left closed unless Opened.
FileOpenResult OpenShared(const Text& path, UniqueFile& file);
// Bytes read or written at `offset` (at least 1), 0 at the end of the file
// or when nothing was written, -1 on failure.
std::int64_t ReadAt(const UniqueFile& file, void* data, std::size_t size, std::int64_t offset);
std::int64_t WriteAt(const UniqueFile& file, const void* data, std::size_t size, std::int64_t offset);
// -1 on failure.
std::int64_t Length(const UniqueFile& file);
bool SetLength(const UniqueFile& file, std::int64_t length);
LockResult TryLock(const UniqueFile& file, std::int64_t offset, std::int64_t length);
void Unlock(const UniqueFile& file, std::int64_t offset, std::int64_t length);

// Opens the regular file at `path` for reading, with its size: Missing when
// there is none, Failed for a folder, a device or a refusal, else Read.
ReadResult OpenRegular(const Text& path, UniqueFile& file, std::uint64_t& size);
// Bytes read into `data` (some of `count`), 0 at the end, -1 on failure.
std::int64_t Read(const UniqueFile& file, std::uint8_t* data, std::size_t count);

// Tries again while `attempt` answers Again, until TickCountMs() reaches
// `deadline`, with pauses of 1 ms doubling up to 20 ms: for a lock or a file
// that another holder lets go soon.
enum class Try { Done, Again, Failed };
enum class Retried { Done, Failed, TimedOut };
template <typename Attempt>
Retried RetryUntil(std::uint64_t deadline, Attempt attempt) {
    int pause = 1;
    for (;;) {
        const Try outcome = attempt();
        if (outcome != Try::Again) return outcome == Try::Done ? Retried::Done : Retried::Failed;
        if (TickCountMs() >= deadline) return Retried::TimedOut;
        SleepMs(pause);
        pause = std::min(pause * 2, 20);
    }
}

}  // namespace platform::file_calls
