#include "platform/Md5.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

namespace platform {

namespace {

// NTSTATUS values of 0 and above are successes.
bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

}  // namespace

Md5Digest Md5(const void* data, std::size_t size) {
    // The hash-object calls rather than BCryptHash, whose one ULONG length
    // would cap the input at 4 GiB.
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!Succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) return {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = Succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    for (std::size_t done = 0; ok && done < size;) {
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(size - done, 1u << 30));
        ok = Succeeded(BCryptHashData(hash, bytes + done, part, 0));
        done += part;
    }
    Md5Digest result{};
    if (ok) ok = Succeeded(BCryptFinishHash(hash, result.data(), static_cast<ULONG>(result.size()), 0));
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok ? result : Md5Digest{};
}

}  // namespace platform
