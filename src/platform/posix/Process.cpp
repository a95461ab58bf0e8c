#include "platform/Process.h"

#include <signal.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

bool ProcessExists(unsigned long processId) {
    const pid_t pid = static_cast<pid_t>(processId);
    // 0 and negative ids would address process groups.
    if (pid <= 0 || static_cast<unsigned long>(pid) != processId) return false;
    // Signal 0 checks without sending; EPERM: it runs under another user.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

unsigned long CurrentProcessId() {
    return static_cast<unsigned long>(::getpid());
}

}  // namespace platform
