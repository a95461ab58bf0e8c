// Free space of a volume, so that a download larger than what is left is
// refused before its file is created rather than failing part-way with the
// disk full.
#pragma once

#include <cstdint>

#include "base/Text.h"

namespace platform {

// Bytes this process may still write on the volume holding `folder` (an
// existing folder); -1 when the system cannot tell.
std::int64_t FreeDiskBytes(const Text& folder);

}  // namespace platform
