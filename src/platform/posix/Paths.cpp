/*
 * Turns path texts, kept in code page 936 with backslashes, into Linux paths and back, and runs
 * file checks and renames on them. The file calls pass their texts through NativePath first;
 * PathText is the way back, used here for the data folder. Failures come back as return values,
 * not as exceptions from the file system calls.
 */
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

#include "platform/CodePage.h"

namespace platform {

std::filesystem::path NativePath(const Text& path) {
    // The conversion comes first: in code page 936 a backslash byte can be the second half of a
    // character, in UTF-8 it cannot.
    std::string utf8 = Cp936ToUtf8(path);
    for (char& c : utf8)
        if (c == '\\') c = '/';
    return std::filesystem::path(utf8);
}

Text PathText(const std::filesystem::path& path) {
    std::string s = path.string();
    for (char& c : s)
        if (c == '/') c = '\\';
    return Utf8ToCp936(s);
}

bool IsRegularFile(const Text& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(NativePath(path), error);
}

bool IsFolder(const Text& path) {
    std::error_code error;
    return std::filesystem::is_directory(NativePath(path), error);
}

bool PathExists(const Text& path) {
    std::error_code error;
    // Links are not followed, so a link whose target is gone still counts as existing.
    return std::filesystem::symlink_status(NativePath(path), error).type() != std::filesystem::file_type::not_found;
}

bool RenameOver(const Text& from, const Text& to) {
    std::error_code error;
    std::filesystem::rename(NativePath(from), NativePath(to), error);
    return !error;
}

bool RenameNoReplace(const Text& from, const Text& to) {
    // A hard link fails when the name is taken; the old name then goes.
    if (::link(NativePath(from).c_str(), NativePath(to).c_str()) != 0) return false;
    ::unlink(NativePath(from).c_str());
    return true;
}

// Has to be called right after the failed call, since later ones may overwrite errno.
unsigned long LastSystemError() {
    return static_cast<unsigned long>(errno);
}

Text LocalDataFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return PathText(state);
    if (const char* home = std::getenv("HOME"); home && *home) return PathText(std::string(home) + "/.local/state");
    return Text();
}

}  // namespace platform
