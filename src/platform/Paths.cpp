/*
 * Rewrites long absolute Windows paths into the extended-length form, working on the text alone
 * without asking the file system. ExtendedLengthPath takes the drive or share off as a root,
 * splits the rest with Components, resolves it on a stack of kept parts and joins these with
 * backslashes.
 */
#include "platform/Paths.h"

#include <vector>

namespace platform {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The components of `path` from `at` on, separated by either slash.
std::vector<std::wstring> Components(const std::wstring& path, std::size_t at) {
    std::vector<std::wstring> parts;
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > at) parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& path) {
    // Whatever passes this check has at least 248 units, so the fixed indexes 0 to 3 below need no
    // bounds checks.
    if (path.size() < kLongPathFrom) return path;
    // A device path ("\\?\", "\\.\") is the caller's own doing.
    if (IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3]))
        return path;
    std::wstring root;
    std::size_t rest = 0;
    if (IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2])) {
        root = L"\\\\?\\" + path.substr(0, 2) + L"\\";
        rest = 3;
    } else if (IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
        // "\\server\share": both named, or it is no share at all.
        const std::size_t serverEnd = path.find_first_of(L"\\/", 2);
        if (serverEnd == std::wstring::npos) return path;
        const std::size_t shareStart = serverEnd + 1;
        std::size_t shareEnd = path.find_first_of(L"\\/", shareStart);
        if (shareEnd == std::wstring::npos) shareEnd = path.size();
        if (shareEnd == shareStart) return path;
        // For "\\srv\data\x", serverEnd is 5, shareStart 6 and shareEnd 10: the root becomes
        // "\\?\UNC\srv\data\" and the components are read from 10 on.
        root = L"\\\\?\\UNC\\" + path.substr(2, serverEnd - 2) + L"\\" +
               path.substr(shareStart, shareEnd - shareStart) + L"\\";
        rest = shareEnd;
    } else {
        return path;  // relative to a current folder or drive: GetFullPathNameW's to resolve
    }
    std::vector<std::wstring> kept;
    for (const std::wstring& part : Components(path, rest)) {
        if (part == L".") continue;
        if (part == L"..") {
            // "a\b\..\c" keeps "a" and "c"; with nothing kept, ".." is simply dropped.
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    const bool endsInSeparator = IsSeparator(path.back());
    // Done after "." and ".." are resolved, so that those are not trimmed away as mere dots. A
    // last name made only of dots and spaces, such as "...", disappears.
    if (!endsInSeparator && !kept.empty()) {
        std::wstring& last = kept.back();
        while (!last.empty() && (last.back() == L'.' || last.back() == L' ')) last.pop_back();
        if (last.empty()) kept.pop_back();
    }
    std::wstring out = root;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += L'\\';
        out += kept[i];
    }
    // With nothing kept, the root already ends in a backslash and must not get a second one.
    if (endsInSeparator && !kept.empty()) out += L'\\';
    return out;
}

}  // namespace platform
