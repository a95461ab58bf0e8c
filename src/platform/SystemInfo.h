// What the diagnostics say about the machine the program runs on.
#pragma once

#include "base/Text.h"

namespace platform {

// The operating system and its version, e.g. "Windows 10.0.19045"; under Wine
// the version Wine reports, followed by "(Wine 8.0)". Natively the kernel's
// name, release and machine.
Text SystemVersionText();

}  // namespace platform
