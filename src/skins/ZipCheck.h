// Whether a downloaded skin archive is a zip file that the game can read: its
// end record and central directory are consistent, and every entry's data,
// stored or deflated, reads back to its recorded length and CRC-32. A cut or
// damaged download fails here, so it is never registered in the game's list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/Text.h"

// The archive in the file at `path`, read in pieces (archives can be large).
bool IsReadableZipFile(const Text& path);
// The same for an archive in memory.
bool IsReadableZip(const std::uint8_t* data, std::size_t size);
