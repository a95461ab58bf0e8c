/*
 * Joins system name, release and machine from uname, or gives "unknown" on failure.
 */
#include <sys/utsname.h>

#include "platform/SystemInfo.h"

namespace platform {

Text SystemVersionText() {
    utsname name = {};
    if (uname(&name) != 0) return "unknown";
    return Text(name.sysname) + " " + name.release + " " + name.machine;
}

}  // namespace platform
