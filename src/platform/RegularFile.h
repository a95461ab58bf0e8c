// Reading a small file whose name comes from outside (the catalogue names the
// game's pictures): only a regular file, only up to a size, and the type and
// size are checked before a byte is read. A device ("CON", a disk, a pipe, a
// terminal) could block or never end, and a huge file would be read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/Text.h"

namespace platform {

// The whole file at `path` (a path of ours); empty when it is missing, is no
// regular file, holds more than `maxBytes` bytes, or names a device.
Bytes ReadRegularFile(const Text& path, std::size_t maxBytes);

// True when Windows would take `path` for a device rather than a file: a
// component such as "CON", "nul.png" or "COM1 " (reserved names, whatever
// follows a dot or colon and trailing spaces), or the "\\.\" and "\\?\"
// namespaces, which reach disks and devices by name.
bool NamesWindowsDevice(const Text& path);

// For the twins: the rest of ReadRegularFile once a file of `size` bytes
// (at most `maxBytes`) is open. `read` fills up to `count` bytes at `data`
// and answers how many, 0 at the end, -1 on failure. The file may grow
// meanwhile: reading stops one byte past the cap, and the result is empty.
Bytes ReadOpenFile(std::size_t size, std::size_t maxBytes,
                   const std::function<std::int64_t(std::uint8_t* data, std::size_t count)>& read);

}  // namespace platform
