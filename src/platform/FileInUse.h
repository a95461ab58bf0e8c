// Whether another program holds a file open so that it cannot be replaced:
// on Windows a handle opened without delete sharing (another running copy of
// this program holding its catalogue) keeps the file from being deleted or
// renamed over. Linux never keeps an open file from being replaced.
#pragma once

#include "base/Text.h"

namespace platform {

// True only when the file exists and an open handle elsewhere refuses its
// deletion; asks for delete access without deleting anything.
bool FileHeldOpenElsewhere(const Text& path);

}  // namespace platform
