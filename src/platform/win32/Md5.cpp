/*
 * Computes an MD5 digest with a Windows CNG hash object: open the provider, create the hash, feed
 * it the input, finish. A failure at any step yields an all-zero digest.
 */
#include "platform/Md5.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "platform/UniqueHandle.h"

namespace platform {

namespace {

// NTSTATUS values of 0 and above are successes.
bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

void CloseAlgorithm(BCRYPT_ALG_HANDLE algorithm) {
    BCryptCloseAlgorithmProvider(algorithm, 0);
}
using UniqueAlgorithm = UniqueHandle<BCRYPT_ALG_HANDLE, CloseAlgorithm>;
using UniqueHash = UniqueHandle<BCRYPT_HASH_HANDLE, BCryptDestroyHash>;

}  // namespace

Md5Digest Md5(const void* data, std::size_t size) {
    // The hash-object calls rather than BCryptHash, whose one ULONG length
    // would cap the input at 4 GiB.
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!Succeeded(BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0))) return {};
    const UniqueAlgorithm algorithm(opened);
    BCRYPT_HASH_HANDLE created = nullptr;
    bool ok = Succeeded(BCryptCreateHash(algorithm.Get(), &created, nullptr, 0, nullptr, 0, 0));
    // Declared after `algorithm`, so it is destroyed first: the hash goes before the provider that
    // made it.
    const UniqueHash hash(created);
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    for (std::size_t done = 0; ok && done < size;) {
        // Parts of at most 1 GiB fit a ULONG: 2.5 GiB goes as 1, 1 and 0.5. Size 0 skips the loop
        // and gives the digest of empty input.
        const ULONG part = static_cast<ULONG>(std::min<std::size_t>(size - done, 1u << 30));
        ok = Succeeded(BCryptHashData(hash.Get(), bytes + done, part, 0));
        done += part;
    }
    Md5Digest result{};
    if (ok) ok = Succeeded(BCryptFinishHash(hash.Get(), result.data(), static_cast<ULONG>(result.size()), 0));
    return ok ? result : Md5Digest{};
}

}  // namespace platform
