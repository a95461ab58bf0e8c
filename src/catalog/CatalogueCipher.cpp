/*
 * Enciphers or deciphers catalogue bytes in place by XOR with an RC4 key stream, so applying it
 * twice at the same offset restores the data. Apply splits a range into blocks, StreamOf derives
 * and keeps each block's stream, and BaseWord supplies the password-dependent word in that block's
 * key. Both caches change during Apply without a lock here, so threads must not share one object
 * unguarded.
 */
#include "catalog/CatalogueCipher.h"

#include <algorithm>
#include <utility>

#include "platform/Md5.h"

// The key repeats to fill 256 steps, so `keySize` must not be 0. The narrowing casts do the
// arithmetic modulo 256 that the cipher relies on.
Bytes Rc4KeyStream(const std::uint8_t* key, std::size_t keySize, std::size_t count) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + key[static_cast<std::size_t>(i) % keySize]);
        std::swap(s[i], s[j]);
    }
    Bytes stream(count);
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (std::size_t k = 0; k < count; ++k) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        stream[k] = s[static_cast<std::uint8_t>(s[a] + s[b])];
    }
    return stream;
}

Text CatalogueCheckText(const Text& password) {
    const platform::Md5Digest digest = platform::Md5(password.data(), password.size());
    static const char digits[] = "0123456789abcdef";
    Text text;
    // The digest is written from its last byte to its first, the high half of each byte leading: a
    // final byte 0x3A makes the text start with "3a". StreamOf relies on the 32 characters this
    // gives.
    for (int i = 15; i >= 0; --i) {
        text += digits[digest[static_cast<std::size_t>(i)] >> 4];
        text += digits[digest[static_cast<std::size_t>(i)] & 15];
    }
    return text;
}

CatalogueCipher::CatalogueCipher(const Text& password)
    : password_(password), checkText_(CatalogueCheckText(password)) {}

std::uint32_t CatalogueCipher::BaseWord(std::int64_t block) {
    const std::size_t end = static_cast<std::size_t>(block) * 4 + 4;
    if (base_.size() < end) {
        // Grows in steps, so walking a file block by block costs one schedule per step.
        const std::size_t want = std::max(end, base_.size() * 2);
        base_ = Rc4KeyStream(reinterpret_cast<const std::uint8_t*>(password_.data()), password_.size(), want);
    }
    const std::uint8_t* p = base_.data() + end - 4;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

const CatalogueCipher::BlockStream& CatalogueCipher::StreamOf(std::int64_t block) {
    const auto found = blocks_.find(block);
    if (found != blocks_.end()) return found->second;
    const std::uint32_t w = BaseWord(block);
    const std::uint32_t tail = static_cast<std::uint32_t>(block) ^ w;
    std::uint8_t key[40];
    // The key is laid out as `w` in bytes 0 to 3, the check text in 4 to 35 and `tail` in 36 to
    // 39, both words low byte first.
    for (int i = 0; i < 4; ++i) {
        key[i] = static_cast<std::uint8_t>(w >> (8 * i));
        key[36 + i] = static_cast<std::uint8_t>(tail >> (8 * i));
    }
    for (int i = 0; i < 32; ++i) key[4 + i] = static_cast<std::uint8_t>(checkText_[static_cast<std::size_t>(i)]);
    // Bytes 0 to 35 of a block stream are never used.
    const Bytes stream = Rc4KeyStream(key, sizeof key, 36 + kBlockSize);
    // Clearing ends references returned by earlier calls, so a caller must finish with one block's
    // stream before asking for another. It comes before the insertion so that the new entry
    // survives.
    if (blocks_.size() >= 256) blocks_.clear();  // bounded, whatever the file's size
    BlockStream& kept = blocks_[block];
    std::copy(stream.begin() + 36, stream.end(), kept.begin());
    return kept;
}

void CatalogueCipher::Apply(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    if (offset < kFirstEnciphered) {
        const std::int64_t skip = std::min<std::int64_t>(kFirstEnciphered - offset, static_cast<std::int64_t>(size));
        i = static_cast<std::size_t>(skip);
    }
    while (i < size) {
        // The stream depends on the absolute position, so data may be handed over in pieces of any
        // size, in any order.
        const std::int64_t position = offset + static_cast<std::int64_t>(i);
        const std::int64_t block = position / kBlockSize;
        const std::int64_t within = position % kBlockSize;
        // A piece that starts 10 bytes before a block's end gets a run of at most 10, then goes on
        // at the start of the next block.
        const std::size_t run =
            static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize - within, static_cast<std::int64_t>(size - i)));
        const BlockStream& stream = StreamOf(block);
        for (std::size_t k = 0; k < run; ++k) data[i + k] ^= stream[static_cast<std::size_t>(within) + k];
        i += run;
    }
}
