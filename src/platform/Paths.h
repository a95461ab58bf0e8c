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

// The system's code of the calling thread's last failed file call
// (GetLastError, errno), for the log.
unsigned long LastSystemError();

// The user's local application-data folder (%LOCALAPPDATA% on Windows,
// $XDG_STATE_HOME or ~/.local/state elsewhere); empty when unknown.
Text LocalDataFolder();

}  // namespace platform
