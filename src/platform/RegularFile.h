// Reading a small file whose name comes from outside (the catalogue names the
// game's pictures): only a regular file, only up to a size, and the type and
// size are checked before a byte is read. A device ("CON", a disk, a pipe, a
// terminal) could block or never end, and a huge file would be read whole.
#pragma once

#include <cstddef>

#include "base/Text.h"

namespace platform {

enum class ReadResult { Read, Missing, TooLarge, Failed };
// The whole of the regular file at `path` (a path of ours) when it holds at
// most `limit` bytes; `content` is empty unless the answer is Read. A folder,
// a device or a file that cannot be read is Failed.
ReadResult ReadFileUpTo(const Text& path, std::size_t limit, Bytes& content);
ReadResult ReadFileUpTo(const Text& path, std::size_t limit, Text& content);

// The whole file at `path`; empty when it is missing, is no regular file,
// holds more than `maxBytes` bytes, or names a device.
Bytes ReadRegularFile(const Text& path, std::size_t maxBytes);

// True when Windows would take `path` for a device rather than a file: a
// component such as "CON", "nul.png" or "COM1 " (reserved names, whatever
// follows a dot or colon and trailing spaces), or the "\\.\" and "\\?\"
// namespaces, which reach disks and devices by name.
bool NamesWindowsDevice(const Text& path);

}  // namespace platform
