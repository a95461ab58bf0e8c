// Crash-safety testing without random kills. Every step that changes a file
// the user keeps (the list, its backup, the record beside it, the catalogue,
// x.ini) passes a fail point first. In native test builds, when the
// environment variable SKINHELPER_FAIL_AT holds N > 0, the N-th point passed
// ends the process at once with kFailPointExitCode, as a power cut would:
// no destructor, no flush. Tests run a command for N = 1, 2, ... and check
// after each run that every file is whole. Windows builds have no fail points.
#pragma once

namespace platform {

constexpr int kFailPointExitCode = 86;

#ifdef SKINHELPER_FAIL_POINTS
void FailPoint();
#else
inline void FailPoint() {}
#endif

}  // namespace platform
