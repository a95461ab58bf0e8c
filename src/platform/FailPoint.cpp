/*
 * Ends the process at a chosen step, or makes steps on chosen paths fail. FailPoint(path) counts
 * the step first and only then looks for a matching failure; the environment supplies the first
 * failure, and InjectFileFailure adds to the same list under its mutex.
 */
#include "platform/FailPoint.h"

#ifdef SKINHELPER_FAIL_POINTS

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Injected {
    Text pattern;
    FileError error;
};

// '*' matches any run of bytes; everything else itself.
bool Matches(const char* pattern, const char* text) {
    // The pattern must cover the whole path. A star first tries to match nothing, then takes one
    // byte more at a time: "*.ini" matches "x.ini" once the star has taken "x".
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return Matches(pattern + 1, text) || (*text != '\0' && Matches(pattern, text + 1));
    return *pattern == *text && Matches(pattern + 1, text + 1);
}

struct Injections {
    std::mutex mutex;
    std::vector<Injected> failures;
    Injections() {
        const char* value = std::getenv("SKINHELPER_FAIL_FILES");
        const Text entry = value ? value : "";
        // Only the first colon splits, so "full:a:b" gives the pattern "a:b". An entry without a
        // colon, or of another kind, injects nothing.
        const std::size_t colon = entry.find(':');
        if (colon == Text::npos) return;
        const Text kind = entry.substr(0, colon);
        if (kind == "denied") failures.push_back({entry.substr(colon + 1), FileError::AccessDenied});
        if (kind == "full") failures.push_back({entry.substr(colon + 1), FileError::DiskFull});
    }
};

// A mutable static: the environment is read once, and tests set failures
// from any thread.
Injections& TheInjections() {
    static Injections injections;
    return injections;
}

}  // namespace

void FailPoint() {
    static const long failAt = [] {
        const char* value = std::getenv("SKINHELPER_FAIL_AT");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    // Counts the process's fail points, as the environment names one of them.
    static std::atomic<long> passed{0};
    // The atomic increment gives each thread its own number, so only one call can equal failAt.
    if (failAt > 0 && ++passed == failAt) std::_Exit(kFailPointExitCode);
}

bool InjectedFailure(const Text& path) {
    Injections& injections = TheInjections();
    std::lock_guard<std::mutex> lock(injections.mutex);
    for (const Injected& failure : injections.failures) {
        if (Matches(failure.pattern.c_str(), path.c_str())) {
            // The first matching pattern decides the error.
            SetLastSystemError(SystemErrorOf(failure.error));
            return true;
        }
    }
    return false;
}

bool FailPoint(const Text& path) {
    FailPoint();
    return InjectedFailure(path);
}

void InjectFileFailure(const Text& pattern, FileError error) {
    Injections& injections = TheInjections();
    std::lock_guard<std::mutex> lock(injections.mutex);
    if (error == FileError::Other) {
        // Drops the failure from the environment too.
        injections.failures.clear();
    } else {
        injections.failures.push_back({pattern, error});
    }
}

}  // namespace platform

#endif
