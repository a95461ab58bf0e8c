// The archive check that decides whether a skin archive may be registered.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "platform/Paths.h"
#include "skins/ZipCheck.h"
#include "support/TempFolder.h"
#include "unit/skins/ZipTestKit.h"

// Verdicts by name in failure messages.
void PrintTo(ZipVerdict verdict, std::ostream* out) {
    static const char* const names[] = {"Readable", "NotAZip",     "Unsupported", "TooManyEntries",
                                        "TooLarge", "Overlapping", "Damaged"};
    *out << names[static_cast<int>(verdict)];
}

namespace {

using ziptest::DirectoryEntry;
using ziptest::MakeZip;

bool Readable(const Bytes& zip) {
    return IsReadableZip(zip.data(), zip.size());
}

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

TEST(ZipCheck, EntriesAreTakenInTheOrderOfTheirBytes) {
    // A directory may list entries in any order; only their bytes must not overlap.
    Bytes zip;
    const DirectoryEntry a = ziptest::PutLocal(zip, "a.txt", 0, ziptest::Crc("first"), "first", 5);
    const DirectoryEntry b =
        ziptest::PutLocal(zip, "b.txt", 8, ziptest::Crc("second"), ziptest::RawDeflate("second"), 6);
    ziptest::PutDirectory(zip, {b, a});
    EXPECT_EQ(CheckZip(zip.data(), zip.size()), ZipVerdict::Readable);
}

TEST(ZipCheck, DamagedArchivesAreRefused) {
    const Bytes good = MakeZip({{"a.dds", std::string(5000, 'x') + "tail", true}, {"b.txt", "stored bytes", false}});
    ASSERT_TRUE(Readable(good));
    const std::size_t end = good.size() - 22;        // the end record
    const std::size_t central = end - 2 * (46 + 5);  // the first entry's directory header
    const std::size_t deflatedData = 30 + 5;         // after the first local header and its name
    const std::size_t storedData = central - 12;     // the stored entry's bytes
    ASSERT_EQ(
        std::string(good.begin() + static_cast<long>(storedData), good.begin() + static_cast<long>(storedData) + 12),
        "stored bytes");
    struct Case {
        const char* what;
        Bytes zip;
    } cases[] = {
        {"cut by one byte", Bytes(good.begin(), good.end() - 1)},
        {"cut in half", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"nothing", Bytes()},
        {"an error page", Bytes({'<', 'h', 't', 'm', 'l', '>', '4', '0', '4', '<', '/', 'h', 't', 'm', 'l', '>'})},
        {"deflated data changed",
         WithByte(good, deflatedData + 1, static_cast<std::uint8_t>(good[deflatedData + 1] ^ 0x55))},
        {"stored data changed", WithByte(good, storedData, 'S')},
        {"local header signature", WithByte(good, 0, 'Q')},
        {"enciphered entry", WithByte(good, central + 8, 1)},
        {"unknown method", WithByte(good, central + 10, 12)},
        {"more entries than the directory holds", WithByte(WithByte(good, end + 8, 3), end + 10, 3)},
        {"directory past the end record", WithByte(good, end + 17, 0x7F)},
        {"second disk", WithByte(good, end + 4, 1)},
        {"garbage after the end record",
         [&] {
             Bytes z = good;
             z.push_back('!');
             return z;
         }()},
    };
    for (const Case& c : cases) EXPECT_FALSE(Readable(c.zip)) << c.what;
}

// An entry whose data fails its CRC-32 when inflated: a limit's verdict on an
// archive holding it shows that nothing was inflated before the verdict.
DirectoryEntry PutBadEntry(Bytes& zip, const std::string& name, const std::string& data) {
    return ziptest::PutLocal(zip, name, 8, ziptest::Crc(data) ^ 1, ziptest::RawDeflate(data),
                             static_cast<std::uint32_t>(data.size()));
}

ZipVerdict Verdict(const Bytes& zip) {
    return CheckZip(zip.data(), zip.size());
}

TEST(ZipCheck, EntriesSharingBytesAreRefusedBeforeInflating) {
    const std::string zeros(1 << 20, '\0');
    // Twenty entries over one megabyte of deflated zeros.
    Bytes bomb;
    const DirectoryEntry shared = PutBadEntry(bomb, "zeros.bin", zeros);
    Bytes single = bomb;
    ziptest::PutDirectory(bomb, std::vector<DirectoryEntry>(20, shared));
    ziptest::PutDirectory(single, {shared});
    EXPECT_EQ(Verdict(single), ZipVerdict::Damaged);  // its data fails when it is inflated
    EXPECT_EQ(Verdict(bomb), ZipVerdict::Overlapping);

    // An entry one byte into the next one's header; an entry one byte into the directory.
    Bytes inside;
    DirectoryEntry outer = PutBadEntry(inside, "outer.bin", zeros);
    const DirectoryEntry inner = PutBadEntry(inside, "inner.bin", "x");
    ++outer.packedSize;
    ziptest::PutDirectory(inside, {outer, inner});
    EXPECT_EQ(Verdict(inside), ZipVerdict::Overlapping);
    Bytes last;
    DirectoryEntry longer = PutBadEntry(last, "a.bin", zeros);
    ++longer.packedSize;
    ziptest::PutDirectory(last, {longer});
    EXPECT_EQ(Verdict(last), ZipVerdict::Overlapping);
}

// `count` empty stored entries; the first one's CRC-32 is wrong when `badFirst`.
Bytes ManyEntries(std::size_t count, bool badFirst) {
    Bytes zip;
    std::vector<DirectoryEntry> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back(ziptest::PutLocal(zip, std::to_string(i), 0, i == 0 && badFirst ? 1 : 0, "", 0));
    ziptest::PutDirectory(zip, entries);
    return zip;
}

TEST(ZipCheck, AtMost65535Entries) {
    EXPECT_EQ(Verdict(ManyEntries(65535, false)), ZipVerdict::Readable);
    EXPECT_EQ(Verdict(ManyEntries(65535, true)), ZipVerdict::Damaged);
    // The end record's 16-bit count says 0 for 65,536 entries.
    EXPECT_EQ(Verdict(ManyEntries(65536, true)), ZipVerdict::TooManyEntries);
}

TEST(ZipCheck, DeclaredSizesTogetherAtMost4GiB) {
    struct Case {
        std::uint32_t first, second;
        ZipVerdict verdict;
    } cases[] = {
        {0x80000000u, 0x80000000u, ZipVerdict::Damaged},  // exactly 4 GiB: the limit holds, the data does not
        {0x80000000u, 0x80000001u, ZipVerdict::TooLarge},
        {0xFFFFFFFEu, 3, ZipVerdict::TooLarge},
    };
    for (const Case& c : cases) {
        Bytes zip;
        DirectoryEntry a = PutBadEntry(zip, "a.dds", "tiny");
        DirectoryEntry b = PutBadEntry(zip, "b.dds", "tiny");
        a.size = c.first;
        b.size = c.second;
        ziptest::PutDirectory(zip, {a, b});
        EXPECT_EQ(Verdict(zip), c.verdict) << c.first << " + " << c.second;
    }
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
