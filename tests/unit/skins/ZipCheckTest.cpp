// The archive check that decides whether a skin archive may be registered.
#include <gtest/gtest.h>

#include <filesystem>

#include "skins/ZipCheck.h"
#include "support/TempFolder.h"
#include "unit/skins/ZipTestKit.h"

namespace {

using ziptest::MakeZip;

bool Readable(const Bytes& zip) { return IsReadableZip(zip.data(), zip.size()); }

Bytes WithByte(Bytes zip, std::size_t at, std::uint8_t value) {
    zip.at(at) = value;
    return zip;
}

TEST(ZipCheck, WholeArchivesRead) {
    EXPECT_TRUE(Readable(ziptest::SkinArchive("Ahri")));
    EXPECT_TRUE(Readable(MakeZip({})));  // an empty archive is still an archive
    EXPECT_TRUE(Readable(MakeZip({{"empty.txt", "", false}, {"dir/", "", false}, {"z", "", true}})));
    // An archive comment after the end record.
    Bytes commented = MakeZip({{"a.txt", "hello", true}});
    commented[commented.size() - 2] = 3;
    commented.insert(commented.end(), {'a', 'b', 'c'});
    EXPECT_TRUE(Readable(commented));
}

TEST(ZipCheck, DamagedArchivesAreRefused) {
    const Bytes good = MakeZip({{"a.dds", std::string(5000, 'x') + "tail", true}, {"b.txt", "stored bytes", false}});
    ASSERT_TRUE(Readable(good));
    const std::size_t end = good.size() - 22;          // the end record
    const std::size_t central = end - 2 * (46 + 5);    // the first entry's directory header
    const std::size_t deflatedData = 30 + 5;           // after the first local header and its name
    const std::size_t storedData = central - 12;       // the stored entry's bytes
    ASSERT_EQ(std::string(good.begin() + static_cast<long>(storedData), good.begin() + static_cast<long>(storedData) + 12),
              "stored bytes");
    struct Case {
        const char* what;
        Bytes zip;
    } cases[] = {
        {"cut by one byte", Bytes(good.begin(), good.end() - 1)},
        {"cut in half", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"nothing", Bytes()},
        {"an error page", Bytes({'<', 'h', 't', 'm', 'l', '>', '4', '0', '4', '<', '/', 'h', 't', 'm', 'l', '>'})},
        {"deflated data changed", WithByte(good, deflatedData + 1, static_cast<std::uint8_t>(good[deflatedData + 1] ^ 0x55))},
        {"stored data changed", WithByte(good, storedData, 'S')},
        {"local header signature", WithByte(good, 0, 'Q')},
        {"enciphered entry", WithByte(good, central + 8, 1)},
        {"unknown method", WithByte(good, central + 10, 12)},
        {"more entries than the directory holds", WithByte(WithByte(good, end + 8, 3), end + 10, 3)},
        {"directory past the end record", WithByte(good, end + 17, 0x7F)},
        {"second disk", WithByte(good, end + 4, 1)},
        {"garbage after the end record", [&] { Bytes z = good; z.push_back('!'); return z; }()},
    };
    for (const Case& c : cases) EXPECT_FALSE(Readable(c.zip)) << c.what;
}

TEST(ZipCheck, FilesAreReadInPieces) {
    TempFolder folder;
    const Bytes zip = ziptest::SkinArchive("Lux");
    folder.Write("a.zip", std::string(zip.begin(), zip.end()));
    folder.Write("cut.zip", std::string(zip.begin(), zip.end() - 100));
    std::filesystem::create_directories(platform::NativePath(folder.File("dir.zip")));
    EXPECT_TRUE(IsReadableZipFile(folder.File("a.zip")));
    EXPECT_FALSE(IsReadableZipFile(folder.File("cut.zip")));
    EXPECT_FALSE(IsReadableZipFile(folder.File("missing.zip")));
    EXPECT_FALSE(IsReadableZipFile(folder.File("dir.zip")));
}

}  // namespace
