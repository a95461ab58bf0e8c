#include "platform/FileInUse.h"

namespace platform {

// An open descriptor never stops unlink or rename here.
bool FileHeldOpenElsewhere(const Text&) { return false; }

}  // namespace platform
