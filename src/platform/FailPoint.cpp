#include "platform/FailPoint.h"

#ifdef SKINHELPER_FAIL_POINTS

#include <atomic>
#include <cstdlib>

namespace platform {

void FailPoint() {
    static const long failAt = [] {
        const char* value = std::getenv("SKINHELPER_FAIL_AT");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    static std::atomic<long> passed{0};
    if (failAt > 0 && ++passed == failAt) std::_Exit(kFailPointExitCode);
}

}  // namespace platform

#endif
