/*
 * Makes and recognises the names of temporary files, and puts new content in a target's place by
 * way of such a file. ReplaceFileContent writes the temporary, moves it over the target and, if
 * the move fails, removes it after reading the system's error. The two name functions mirror each
 * other: a change to the format in one must be made in the other, or leftover files can no longer
 * be traced to their process.
 */
#include "platform/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>

#include "platform/Paths.h"

namespace platform {

Text UniqueTemporaryName(const Text& path, unsigned long processId) {
    // Per process, as the file system's names are shared by all its threads.
    static std::atomic<unsigned long> counter{0};
    static const unsigned long salt = [] {
        std::random_device random;
        return static_cast<unsigned long>(random());
    }();
    char suffix[64];
    // With 64-bit longs the suffix is at most 55 characters (1 + 20 + 1 + 20 + 1 + 8 + 4), so it
    // fits the buffer with its terminator.
    std::snprintf(suffix, sizeof suffix, ".%lu-%lu-%08lx.tmp", processId, counter++, salt & 0xFFFFFFFFul);
    return path + suffix;
}

namespace {

// Decimal digits of `text` from `at` up to `end`; false for none, too many or any other byte.
bool Number(const Text& text, std::size_t at, std::size_t end, int base, unsigned long& value) {
    if (end <= at || end - at > 10) return false;
    value = 0;
    for (std::size_t i = at; i < end; ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        // Lower case only, as %08lx writes it.
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return false;
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    }
    return true;
}

}  // namespace

bool TemporaryNameProcess(const Text& fileName, const Text& targetName, unsigned long& processId) {
    // TARGET "." PROCESS "-" COUNTER "-" RANDOM ".tmp", as UniqueTemporaryName makes it.
    const std::size_t start = targetName.size() + 1;
    if (fileName.size() <= start + 4 || fileName.compare(0, targetName.size(), targetName) != 0 ||
        fileName[targetName.size()] != '.' || fileName.compare(fileName.size() - 4, 4, ".tmp") != 0)
        return false;
    const std::size_t end = fileName.size() - 4;
    // For target "a.ini" and file "a.ini.12-0-00ab34cd.tmp", start is 6, first 8, second 10 and
    // end 19, which gives the fields "12", "0" and "00ab34cd".
    const std::size_t first = fileName.find('-', start);
    const std::size_t second = first == Text::npos ? Text::npos : fileName.find('-', first + 1);
    unsigned long counter = 0, random = 0;
    // `processId` may already be set when a later field fails, so it counts only when the result
    // is true.
    return second != Text::npos && second < end && Number(fileName, start, first, 10, processId) &&
           Number(fileName, first + 1, second, 10, counter) && Number(fileName, second + 1, end, 16, random);
}

bool ReplaceFileContent(const Text& path, const Text& content, unsigned long* systemError) {
    const Text temporary = WriteNewTemporary(path, content);
    if (temporary.empty()) {
        if (systemError) *systemError = LastSystemError();
        return false;
    }
    if (ReplaceWithRetries(temporary, path)) return true;
    if (systemError) *systemError = LastSystemError();
    RemoveFileIfPresent(temporary);
    return false;
}

}  // namespace platform
