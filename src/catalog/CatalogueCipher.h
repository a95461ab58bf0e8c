// The enciphering of "WCDB" catalogue files: every byte from file offset 4 on
// is XORed with a key stream worked out from its position alone, so any range
// can be read or written on its own.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "base/Text.h"

// RC4 key stream: `count` bytes from a fresh key schedule of `key` (any
// non-empty length up to 256 bytes).
Bytes Rc4KeyStream(const std::uint8_t* key, std::size_t keySize, std::size_t count);

// 32 lower-case hexadecimal digits: the MD5 digest of the password, its 16
// bytes taken from the last to the first.
Text CatalogueCheckText(const Text& password);

class CatalogueCipher {
public:
    static constexpr std::int64_t kBlockSize = 4096;
    static constexpr std::int64_t kFirstEnciphered = 4;

    // `password` must not be empty.
    explicit CatalogueCipher(const Text& password);

    const Text& CheckText() const { return checkText_; }
    // XORs `size` bytes found at file offset `offset`; bytes below offset 4 stay.
    void Apply(std::int64_t offset, std::uint8_t* data, std::size_t size);

private:
    using BlockStream = std::array<std::uint8_t, kBlockSize>;
    const BlockStream& StreamOf(std::int64_t block);
    std::uint32_t BaseWord(std::int64_t block);

    Text password_;
    Text checkText_;
    // A block's stream depends only on the password and the block's index, so
    // it is kept once worked out; the file's contents never are.
    Bytes base_;
    std::map<std::int64_t, BlockStream> blocks_;
};
