// Whether a process still runs, for the clean-up of files that a process
// left behind when it was ended before it could remove them.
#pragma once

namespace platform {

// True while a process of this id exists, and whenever that cannot be told
// (no right to ask): a file of a process that may run is never taken away.
// An id the system has given to a new process counts as running.
bool ProcessExists(unsigned long processId);
unsigned long CurrentProcessId();

}  // namespace platform
