// Replacing a small file whole, so that readers and a crash see the old
// content or the new one and never a part: the new content goes into a
// temporary file beside the target, created exclusively under a name no
// other writer uses, and is then moved over the target. Every step that
// changes a file passes a fail point first.
#pragma once

#include <cstdint>

#include "base/Text.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

namespace platform {

// Writes `content` into a new file beside `path` ("path.<process>-<n>-<random>.tmp"),
// created only if no such file exists, and flushed to the disk. The file's
// path, or empty on failure, with nothing left behind.
Text WriteNewTemporary(const Text& path, const Text& content);

// Moves `from` over `to` in one step. On Windows another program (the game, a
// virus scanner) may hold `to` open for a moment: the move is tried again for
// about a second before it fails.
bool ReplaceWithRetries(const Text& from, const Text& to);

// The two above together: `path` holds `content` afterwards, or keeps what it
// held. On failure `*systemError`, when given, is the system's error of the
// step that failed, taken before the clean-up after it.
bool ReplaceFileContent(const Text& path, const Text& content, unsigned long* systemError = nullptr);

// A fresh name beside `path` for process `processId`: the process, a counter
// and a random number, so neither two threads nor two processes (nor a new
// process that got a crashed one's id) pick the same name.
Text UniqueTemporaryName(const Text& path, unsigned long processId);
// Whether `fileName` is such a name for a file named `targetName` (file names
// without folders), and the process that made it.
bool TemporaryNameProcess(const Text& fileName, const Text& targetName, unsigned long& processId);

// The size of a regular file, -1 for anything else or nothing.
std::int64_t RegularFileSize(const Text& path);

}  // namespace platform
