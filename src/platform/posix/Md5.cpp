#include "platform/Md5.h"

#include <gcrypt.h>

#include <mutex>

namespace platform {

Md5Digest Md5(const void* data, std::size_t size) {
    // libgcrypt wants its version check before any other call.
    static std::once_flag initialised;
    std::call_once(initialised, [] { gcry_check_version(nullptr); });
    Md5Digest digest{};
    gcry_md_hash_buffer(GCRY_MD_MD5, digest.data(), data, size);
    return digest;
}

}  // namespace platform
