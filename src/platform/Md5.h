// MD5 from the system where it has one: CNG on Windows, so no hashing library
// is linked into the program; libgcrypt elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

using Md5Digest = std::array<std::uint8_t, 16>;

// The digest of `size` bytes at `data`; all zeros in the unlikely case that
// the system cannot hash, which no real digest-based check will accept.
Md5Digest Md5(const void* data, std::size_t size);

}  // namespace platform
