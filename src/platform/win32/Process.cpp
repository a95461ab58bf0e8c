#include "platform/Process.h"

#include <windows.h>

namespace platform {

bool ProcessExists(unsigned long processId) {
    if (processId == 0) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    // No such process: ERROR_INVALID_PARAMETER. Any other refusal (access
    // denied to another user's process) says it exists.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    // One handle, closed below: no owner type holds a handle whose invalid value is NULL.
    DWORD code = 0;
    const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

unsigned long CurrentProcessId() {
    return GetCurrentProcessId();
}

}  // namespace platform
