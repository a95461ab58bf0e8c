// Crash-safety testing without random kills. Every step that changes a file
// the user keeps (the list, its backup, the record beside it, the catalogue,
// x.ini) passes a fail point first. In native test builds, when the
// environment variable SKINHELPER_FAIL_AT holds N > 0, the N-th point passed
// ends the process at once with kFailPointExitCode, as a power cut would:
// no destructor, no flush. Tests run a command for N = 1, 2, ... and check
// after each run that every file is whole.
//
// The file steps can also fail as a full disk or a folder the user cannot
// write would make them fail, with the system's error set: for the paths
// that a pattern set by a test (InjectFileFailure) or by the environment
// variable SKINHELPER_FAIL_FILES ("denied:PATTERN" or "full:PATTERN")
// matches. In a pattern, '*' stands for any run of bytes. Windows builds
// have no fail points.
#pragma once

#include "base/Text.h"
#include "platform/FileError.h"

namespace platform {

constexpr int kFailPointExitCode = 86;

#ifdef SKINHELPER_FAIL_POINTS
void FailPoint();
// FailPoint(), then true when a step on `path` is to fail (the thread's last
// error then says why).
bool FailPoint(const Text& path);
// The same without counting as a crash point: for steps that change nothing.
bool InjectedFailure(const Text& path);
// From now on steps on paths that `pattern` matches fail with `error`;
// Other ends every injected failure.
void InjectFileFailure(const Text& pattern, FileError error);
#else
inline void FailPoint() {}
inline bool FailPoint(const Text&) {
    return false;
}
inline bool InjectedFailure(const Text&) {
    return false;
}
#endif

}  // namespace platform
