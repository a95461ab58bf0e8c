// Known answers for the two primitives of the enciphering, and the layout of
// an enciphered file checked byte by byte against them (a round trip alone
// would pass with any wrong key stream).
#include "CatalogueTestKit.h"

using namespace catalogtest;

namespace {

std::string Hex(const Bytes& bytes, std::size_t from, std::size_t count) {
    // Writes the high half of a byte first, as published vectors do. The caller must keep from +
    // count within bytes, since nothing here checks it.
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = from; i < from + count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

TEST(Rc4, MatchesRfc6229) {
    struct Vector {
        Bytes key;
        std::size_t offset;
        const char* stream;
    };
    const Vector vectors[] = {
        {{1, 2, 3, 4, 5}, 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {{1, 2, 3, 4, 5}, 16, "6982944f18fc82d589c403a47a0d0919"},
        {{1, 2, 3, 4, 5}, 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {{1, 2, 3, 4, 5}, 4096, "ff25b58995996707e51fbdf08b34d875"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 0, "97ab8a1bf0afb96132f2f67258da15a8"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    };
    for (const Vector& v : vectors) {
        // The key stream can only be made from its start, so offset + 16 bytes are generated and
        // the last 16 compared.
        const Bytes stream = Rc4KeyStream(v.key.data(), v.key.size(), v.offset + 16);
        EXPECT_EQ(Hex(stream, v.offset, 16), v.stream) << "key of " << v.key.size() << " bytes at " << v.offset;
    }
}

TEST(CatalogueCheckText, IsTheMd5DigestOfRfc1321WrittenBackwards) {
    // RFC 1321: MD5("") = d41d8cd9..., MD5("abc") = 90015098..., MD5("message digest") = f96b697d...
    EXPECT_EQ(CatalogueCheckText(""), "7e42f8ec980980e904b2008fd98c1dd4");
    // Backwards goes by whole bytes, not by hex digits: the digest starts 90 01 50 98, so the text
    // ends in 98500190.
    EXPECT_EQ(CatalogueCheckText("abc"), "727fe1287d3f96d6b04fd23c98500190");
    EXPECT_EQ(CatalogueCheckText("message digest"), "d061f1aa312f5a528d93b77c7d696bf9");
    EXPECT_EQ(CatalogueCheckText("205179"), "63d77c6dcda90018e1c0607a9e0dab3b");
}

// Every byte of a two-block enciphered file, from the key stream formula.
TEST(CatalogueCipher, EnciphersEachByteWithItsOwnBlockStream) {
    for (const Text& password : {Text("205179"), Text("p@ss")}) {
        CatalogueDescription d;
        d.fields = {Field("name", FieldKind::Text, -1, 100)};
        // Sixty records of 100 bytes after 188 bytes of header and descriptor give 6188 bytes, so
        // the image ends inside the second block.
        for (int r = 0; r < 60; ++r) d.records.push_back({FieldValue::OfText("hero " + std::to_string(r))});
        const Bytes plain = BuildCatalogue(d, "");
        const Bytes enciphered = BuildCatalogue(d, password);
        ASSERT_GT(plain.size(), 4096u + 200);
        ASSERT_EQ(plain.size(), enciphered.size());
        EXPECT_EQ(std::string(enciphered.begin(), enciphered.begin() + 4), "WCDB");

        const Text check = CatalogueCheckText(password);
        // Eight bytes of the password's own stream give one 4-byte word for each of the two
        // blocks.
        const Bytes base = Rc4KeyStream(reinterpret_cast<const std::uint8_t*>(password.data()), password.size(), 8);
        Bytes expected = plain;
        // The magic and the check text with its closing zero go in before the XOR below, because
        // the check text is itself enciphered while the magic stays readable.
        std::memcpy(expected.data(), "WCDB", 4);
        std::memcpy(expected.data() + 28, check.c_str(), 33);
        for (std::uint32_t block = 0; block < 2; ++block) {
            const std::uint32_t w = static_cast<std::uint32_t>(base[4 * block]) | base[4 * block + 1] << 8 |
                                    base[4 * block + 2] << 16 | static_cast<std::uint32_t>(base[4 * block + 3]) << 24;
            // The 40-byte block key is the block's word, the 32 characters of the check text, then
            // the block number XORed with that word. Block 0 therefore has the same word at both
            // ends.
            Bytes key(40);
            std::memcpy(key.data(), &w, 4);
            std::memcpy(key.data() + 4, check.data(), 32);
            const std::uint32_t tail = block ^ w;
            std::memcpy(key.data() + 36, &tail, 4);
            // The first 36 bytes of the block's stream are thrown away, so the byte at offset o in
            // the block meets stream byte 36 + o.
            const Bytes stream = Rc4KeyStream(key.data(), key.size(), 36 + 4096);
            for (std::size_t o = 0; o < 4096; ++o) {
                const std::size_t at = 4096 * block + o;
                // The four magic bytes are skipped without shifting the stream: byte 4 of the file
                // still uses stream byte 40.
                if (at >= 4 && at < expected.size()) expected[at] ^= stream[36 + o];
            }
        }
        EXPECT_EQ(enciphered, expected) << password;
    }
}

TEST(CatalogueCipher, AnyRangeDeciphersOnItsOwn) {
    CatalogueCipher cipher("p@ss");
    Bytes whole(9000, 0x5A);
    cipher.Apply(0, whole.data(), whole.size());
    // The starts lie around the clear magic (0, 3, 4) and the block edges: 4090 and 4095 run from
    // block 0 into block 1, 8191 from block 1 into block 2. A new cipher object for each piece
    // proves that the result depends on the offset alone, not on earlier calls.
    for (const std::size_t from : {0u, 3u, 4u, 4090u, 4095u, 4096u, 8191u}) {
        Bytes piece(whole.begin() + static_cast<std::ptrdiff_t>(from), whole.begin() + static_cast<std::ptrdiff_t>(from) + 300);
        CatalogueCipher(Text("p@ss")).Apply(static_cast<std::int64_t>(from), piece.data(), piece.size());
        EXPECT_EQ(piece, Bytes(300, 0x5A)) << "from " << from;
    }
}

}  // namespace
