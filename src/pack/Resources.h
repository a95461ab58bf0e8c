// Pictures embedded in the program (the window's skin). On Windows they are
// RCDATA resources of the executable; elsewhere there are none.
#pragma once

#include "base/Text.h"

namespace pack {

// The encoded bytes of the resource `name` (e.g. "BACKGROUND"); empty when missing.
Bytes LoadResourceBytes(const char* name);

}  // namespace pack
