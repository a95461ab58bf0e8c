/*
 * Puts content on disk under a temporary name and moves a finished file over its target, which
 * keeps its old content until that move. WriteNewTemporary returns a name only once the data is
 * written, flushed and closed; an empty Text means failure. A failed ReplaceWithRetries leaves its
 * source for the caller to remove.
 */
#include "platform/FileReplace.h"

#include <windows.h>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/FailPoint.h"
#include "platform/SharedFile.h"
#include "platform/UniqueHandle.h"

namespace platform {

namespace {

bool WriteAll(HANDLE file, const Text& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        // WriteFile counts in a DWORD, so content goes in pieces of at most 1 GiB: 2.5 GiB takes
        // at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD wrote = 0;
        // A successful write of no bytes would leave done unchanged and repeat for ever.
        if (!WriteFile(file, content.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

bool IsBusy(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

Text WriteNewTemporary(const Text& path, const Text& content) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const Text temporary = UniqueTemporaryName(path, GetCurrentProcessId());
        if (FailPoint(path)) return Text();
        // CREATE_NEW: never opens a file that is already there.
        UniqueFile file(CreateFileW(NativeWidePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return Text();
        }
        FailPoint();
        bool written = WriteAll(file.Get(), content);
        FailPoint();
        written = FlushFileBuffers(file.Get()) && written;
        // Closed here, not by the owner: a failed close is a failed write.
        written = CloseHandle(file.Release()) && written;
        if (written) return temporary;
        // Must follow the close: the file was opened with no sharing, so deleting it while the
        // handle is open would fail.
        RemoveFileIfPresent(temporary);
        return Text();
    }
    return Text();
}

bool ReplaceWithRetries(const Text& from, const Text& to) {
    const std::wstring source = NativeWidePath(from);
    const std::wstring target = NativeWidePath(to);
    // A folder in the target's place refuses with "access denied" too: no
    // point in waiting for it.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    for (int attempt = 0;; ++attempt) {
        if (FailPoint(to)) return false;
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        // Only a busy error is worth waiting for. Attempt 20 is the last: 21 tries with 20 pauses
        // of 50 ms, about a second of waiting.
        if (!IsBusy(GetLastError()) || attempt == 20) return false;
        SleepMs(50);
    }
}

bool RemoveFileIfPresent(const Text& path) {
    if (FailPoint(path)) return false;
    if (DeleteFileW(NativeWidePath(path).c_str())) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace platform
