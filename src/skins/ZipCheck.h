// Whether a downloaded skin archive is a zip file that the game can read: its
// end record and central directory are consistent, and every entry's data,
// stored or deflated, reads back to its recorded length and CRC-32. A cut or
// damaged download fails here, so it is never registered in the game's list.
//
// The archive is outside input, so its shape is bounded before any entry is
// inflated: at most kMaxZipEntries entries, declared sizes together at most
// kMaxZipInflatedBytes, and no two entries sharing bytes. Entries that all
// point at one deflated block would otherwise make a small file inflate to
// any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Text.h"

constexpr std::uint32_t kMaxZipEntries = 65535;
constexpr std::uint64_t kMaxZipInflatedBytes = std::uint64_t{4} << 30;

// What the check found; the limits are judged before any entry's data is read.
enum class ZipVerdict {
    Readable,
    NotAZip,         // no end record, a directory that does not parse, several disks, zip64
    Unsupported,     // an enciphered entry or a method other than stored and deflated
    TooManyEntries,  // more than kMaxZipEntries
    TooLarge,        // declared sizes together over kMaxZipInflatedBytes
    Overlapping,     // an entry's header or data reaching into the next entry or the directory
    Damaged,         // an entry's data does not read back to its length and CRC-32
};

// The archive in the file at `path`, read in pieces (archives can be large).
ZipVerdict CheckZipFile(const Text& path);
// The same with the entry that failed (1-based, in the order of the file's
// bytes; 0 when no entry in particular), logged with its path.
struct ZipReport {
    ZipVerdict verdict = ZipVerdict::NotAZip;
    std::uint32_t entry = 0;
};
ZipReport CheckZipFileReport(const Text& path);
// For the log: which check failed, and on which entry.
Text ZipVerdictName(const ZipReport& report);
// For the user, in Chinese ("压缩包损坏：第 3 个文件校验失败"); empty when readable.
Text DescribeZipReport(const ZipReport& report);
// The same for an archive in memory.
ZipVerdict CheckZip(const std::uint8_t* data, std::size_t size);

// The entry names of the archive at `path`, from its central directory, as
// stored; false when the directory does not read (see NotAZip, Unsupported,
// TooManyEntries, TooLarge).
bool ReadZipEntryNames(const Text& path, std::vector<Text>& names);

inline bool IsReadableZipFile(const Text& path) {
    return CheckZipFile(path) == ZipVerdict::Readable;
}
inline bool IsReadableZip(const std::uint8_t* data, std::size_t size) {
    return CheckZip(data, size) == ZipVerdict::Readable;
}
