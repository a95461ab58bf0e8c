// Paths of ours (backslash-separated, code page 936) and the system's paths,
// and the few questions and steps on single files that every layer asks.
#pragma once

#include <filesystem>

#include "base/Text.h"

namespace platform {

std::filesystem::path NativePath(const Text& path);
Text PathText(const std::filesystem::path& path);

// True when `path` names a regular file (not a folder, not a device).
bool IsRegularFile(const Text& path);
// True when anything at all is at `path`, a dangling link included.
bool PathExists(const Text& path);
// Removes a file; true when there is none afterwards.
bool RemoveFileIfPresent(const Text& path);
// Renames `from` to `to` in one step, replacing a file at `to`.
bool RenameOver(const Text& from, const Text& to);

}  // namespace platform
