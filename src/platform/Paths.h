// Paths of ours (backslash-separated, code page 936) and the system's paths,
// and the few questions and steps on single files that every layer asks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/Text.h"

namespace platform {

// The system's form of a path of ours. On Windows a long one comes in the
// "\\?\" form (NativeWidePath); the C runtime's stat() refuses that form, so
// ask the questions below rather than std::filesystem's about such a path.
std::filesystem::path NativePath(const Text& path);
Text PathText(const std::filesystem::path& path);

// True when `path` names a regular file (not a folder, not a device).
bool IsRegularFile(const Text& path);
// True when `path` names a folder.
bool IsFolder(const Text& path);
// True when anything at all is at `path`, a dangling link included.
bool PathExists(const Text& path);
// Removes a file; true when there is none afterwards.
bool RemoveFileIfPresent(const Text& path);
// Renames `from` to `to` in one step, replacing a file at `to`.
bool RenameOver(const Text& from, const Text& to);
// Renames `from` to `to` only when nothing is at `to`, in one step, so two
// processes that pick the same free name never replace each other's file.
bool RenameNoReplace(const Text& from, const Text& to);

// The system's code of the calling thread's last failed file call
// (GetLastError, errno), for the log.
unsigned long LastSystemError();

// The user's local application-data folder (%LOCALAPPDATA% on Windows,
// $XDG_STATE_HOME or ~/.local/state elsewhere); empty when unknown.
Text LocalDataFolder();

// Windows refuses a path of MAX_PATH (260) units or more, a folder's from
// 248 (room for an 8.3 name), unless it comes in the "\\?\" form, which the
// system hands to the file system as it is. A game folder near that length
// fails once "\Game\", a file name and a temporary suffix are added.
constexpr std::size_t kLongPathFrom = 248;

// `path` in the "\\?\" form when it is absolute and at least kLongPathFrom
// units long: "\\?\C:\..." for a drive, "\\?\UNC\server\share\..." for a
// share. Since nothing normalises that form, this does what Windows does to
// the short one: '/' becomes '\', runs of separators collapse, "." and ".."
// are resolved (never above the drive or the share) and the last component
// loses its trailing dots and spaces. Anything else (short, relative, or
// already a "\\?\" or "\\.\" path) comes back as it is.
std::wstring ExtendedLengthPath(const std::wstring& path);

#ifdef _WIN32
// A path of ours as the W functions take it at any length: ExtendedLengthPath,
// after GetFullPathNameW has made a long relative path absolute.
std::wstring NativeWidePath(const Text& path);
#endif

}  // namespace platform
