#include "platform/Process.h"

#include <windows.h>

#include "platform/win32/Handle.h"

namespace platform {

bool ProcessExists(unsigned long processId) {
    if (processId == 0) return false;
    const win32::UniqueKernelHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId)));
    // No such process: ERROR_INVALID_PARAMETER. Any other refusal (access
    // denied to another user's process) says it exists.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    return !GetExitCodeProcess(process.Get(), &code) || code == STILL_ACTIVE;
}

unsigned long CurrentProcessId() {
    return GetCurrentProcessId();
}

}  // namespace platform
