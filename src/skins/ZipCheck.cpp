/*
 * Decides whether a ZIP archive can be read back whole, from a file or from memory, before it is
 * relied on. Check runs the stages in order: find the end record, walk the central directory into
 * Entry values, place the entries by their local headers, then read each one back against its
 * length and CRC. A stage relies on what the one before has established, and the first failure
 * settles the verdict. The structural stages inflate nothing, so the costly pass runs only on a
 * layout that already holds together.
 */
#include "skins/ZipCheck.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/Log.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

// Positioned reads of the archive, whatever holds it.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t Size() const = 0;
    // Exactly `size` bytes at `offset`, or false.
    virtual bool Read(std::uint64_t offset, void* out, std::size_t size) = 0;
};

// Borrows the caller's bytes without copying them, so they must stay in place as long as the
// source is used.
class MemorySource : public Source {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t size) override {
        // Compares by subtraction because offset + size could wrap round. With 100 bytes held, a
        // read of 20 at 90 fails since 20 > 10, and the first test keeps size_ - offset from going
        // below zero.
        if (offset > size_ || size > size_ - offset) return false;
        if (size) std::memcpy(out, data_ + offset, size);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

class FileSource : public Source {
public:
    // The length is taken once, here. If the file does not open or its end cannot be told, size_
    // stays 0 and Read refuses every request for one byte or more.
    explicit FileSource(const Text& path) : in_(platform::NativePath(path), std::ios::binary) {
        if (!in_) return;
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        if (end > 0) size_ = static_cast<std::uint64_t>(end);
    }
    bool Open() const { return static_cast<bool>(in_); }
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t size) override {
        if (offset > size_ || size > size_ - offset) return false;
        // A read that failed earlier leaves its error bits set, and seekg and read do nothing
        // while failbit is on; clearing them keeps one failed read from spoiling the next.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
        return in_.gcount() == static_cast<std::streamsize>(size);
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// ZIP numbers are little-endian. Building them byte by byte gives the same value on every host and
// needs no alignment: 0x50 0x4B gives 0x4B50.
std::uint32_t U16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// The sizes of the fixed parts only; names, extra fields and comments of variable length follow
// them and are added where a header is read.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// The comment's length is a 16-bit field, so an end record starts at most 22 + 65,535 = 65,557
// bytes before the end of the file.
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kPiece = 64 * 1024;

// The first five fields are filled in this order by the braces in ReadDirectory, from the central
// directory's copy of the values; reordering them would silently mix them up.
struct Entry {
    std::uint32_t method, crc, packedSize, size, localOffset;
    std::uint64_t dataOffset = 0;  // known once the local header is read
};

// Reads `packedSize` bytes at the entry's data and checks that they give
// `size` bytes with CRC `crc`, stored (method 0) or deflated (method 8).
// `in` and `out` are buffers of kPiece bytes, shared by all entries.
bool EntryReadsBack(Source& source, const Entry& entry, std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t offset = entry.dataOffset;
    std::uint64_t produced = 0;
    std::uint64_t left = entry.packedSize;
    if (entry.method == 0) {
        // Stored data is the file itself, so the two lengths must agree. An empty entry skips the
        // loop and passes only with a recorded CRC of 0.
        if (entry.packedSize != entry.size) return false;
        while (left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
            if (!source.Read(offset, in.data(), n)) return false;
            crc = crc32(crc, in.data(), static_cast<uInt>(n));
            offset += n;
            left -= n;
        }
        return crc == entry.crc;
    }

    z_stream stream{};
    // Negative window bits select raw deflate: ZIP entries carry no zlib header or checksum. From
    // here on the function leaves the loop by break, never by return, so that inflateEnd releases
    // the stream.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // With no input left, inflate still gives out what it holds and then
        // answers Z_BUF_ERROR: the data ended before the deflate stream did.
        if (stream.avail_in == 0 && left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
            // The status is not Z_STREAM_END at this point, so a failed read ends in false below.
            if (!source.Read(offset, in.data(), n)) break;
            offset += n;
            left -= n;
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(n);
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        const std::size_t n = out.size() - stream.avail_out;
        produced += n;
        // More than the recorded length is already a damaged entry.
        if (produced > entry.size) break;
        crc = crc32(crc, out.data(), static_cast<uInt>(n));
    }
    inflateEnd(&stream);
    // All three are needed: a stream may end properly yet give too few bytes, or give the right
    // number with wrong contents.
    return status == Z_STREAM_END && produced == entry.size && crc == entry.crc;
}

struct Directory {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t entries = 0;
};

// The end record: the last one whose comment reaches exactly to the end.
bool ReadEndRecord(Source& source, Directory& directory) {
    const std::uint64_t size = source.Size();
    if (size < kEndSize) return false;
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + kMaxComment));
    std::vector<std::uint8_t> tail(tailSize);
    const std::uint64_t tailStart = size - tailSize;
    if (!source.Read(tailStart, tail.data(), tailSize)) return false;
    // Runs backwards from the last place where a whole record fits. A file of exactly 22 bytes
    // starts with i = 1, which the condition lowers to 0, so that single place is tried.
    for (std::size_t i = tailSize - kEndSize + 1; i-- > 0;) {
        // The comment's length sits at byte 20 and must account for every remaining byte.
        // Signature bytes that merely occur inside a comment are passed over unless their own
        // length field fits too.
        if (U32(&tail[i]) != kEndSignature || i + kEndSize + U16(&tail[i + 20]) != tailSize) continue;
        const std::uint8_t* end = &tail[i];
        const std::uint32_t disk = U16(end + 4), directoryDisk = U16(end + 6);
        const std::uint32_t entriesHere = U16(end + 8);
        directory.entries = U16(end + 10);
        directory.size = U32(end + 12);
        directory.offset = U32(end + 16);
        // One disk only; the 64-bit extension (marked by all-ones offsets) is
        // not read. An entry count of 0xFFFF may be a real 65,535: the walk of
        // the directory decides.
        if (disk != 0 || directoryDisk != 0 || entriesHere != directory.entries) return false;
        if (directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF) return false;
        // The directory has to end at or before the end record. The offset is held in 64 bits, so
        // the sum of two large 32-bit values cannot wrap into a small one that passes.
        return directory.offset + directory.size <= tailStart + i;
    }
    return false;
}

// Walks the central directory by its size, not by the end record's 16-bit
// count, which a directory of 65,536 entries wraps to 0.
ZipVerdict ReadDirectory(Source& source, const Directory& directory, std::vector<Entry>& entries,
                         std::vector<Text>* names = nullptr) {
    // Held in 64 bits so that adding up 32-bit sizes cannot wrap below the limit.
    std::uint64_t declared = 0;
    std::uint64_t pos = directory.offset;
    const std::uint64_t end = directory.offset + directory.size;
    while (pos < end) {
        // Tested before an entry is added: exactly kMaxZipEntries are accepted, and one more
        // header is refused without being read.
        if (entries.size() == kMaxZipEntries) return ZipVerdict::TooManyEntries;
        std::uint8_t h[kCentralSize];
        if (end - pos < kCentralSize || !source.Read(pos, h, kCentralSize) || U32(h) != kCentralSignature)
            return ZipVerdict::NotAZip;
        // The lengths of name, extra field and comment follow one another in the header. A name of
        // 8 bytes with neither of the others gives 46 + 8 = 54, the step to the next header.
        const std::uint64_t headerSize = kCentralSize + U16(h + 28) + U16(h + 30) + U16(h + 32);
        if (end - pos < headerSize) return ZipVerdict::NotAZip;
        if (names) {
            Text name(U16(h + 28), '\0');
            if (!name.empty() && !source.Read(pos + kCentralSize, &name[0], name.size())) return ZipVerdict::NotAZip;
            // Pushed before the entry itself is judged, so after a failure the list may hold names
            // already; ReadZipEntryNames clears it then.
            names->push_back(name);
        }
        pos += headerSize;
        const Entry entry{U16(h + 10), U32(h + 16), U32(h + 20), U32(h + 24), U32(h + 42)};
        if (entry.size == 0xFFFFFFFF || entry.packedSize == 0xFFFFFFFF || entry.localOffset == 0xFFFFFFFF)
            return ZipVerdict::NotAZip;
        // Enciphered, or compressed in a way the game does not read.
        if ((U16(h + 8) & 1) || (entry.method != 0 && entry.method != 8)) return ZipVerdict::Unsupported;
        declared += entry.size;
        if (declared > kMaxZipInflatedBytes) return ZipVerdict::TooLarge;
        entries.push_back(entry);
    }
    // The count still has to match. A directory of 65,536 entries whose count wrapped to 0
    // therefore cannot pass as an empty archive, while one with no bytes and a count of 0 is
    // readable.
    return entries.size() == directory.entries ? ZipVerdict::Readable : ZipVerdict::NotAZip;
}

// Each entry, in the order of its bytes, must end before the next one begins
// and before the directory: a byte of the file belongs to one entry at most,
// so what is inflated is bounded by the file and the declared sizes.
ZipVerdict PlaceEntries(Source& source, const Directory& directory, std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.localOffset < b.localOffset; });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        std::uint8_t local[kLocalSize];
        if (!source.Read(entry.localOffset, local, kLocalSize) || U32(local) != kLocalSignature)
            return ZipVerdict::NotAZip;
        // Uses the local header's own name and extra lengths, since the extra field there may
        // differ in length from the directory's copy.
        entry.dataOffset = std::uint64_t{entry.localOffset} + kLocalSize + U16(local + 26) + U16(local + 28);
        const std::uint64_t limit = i + 1 < entries.size() ? entries[i + 1].localOffset : directory.offset;
        // An entry at 0 with a 5-byte name and 100 packed bytes has its data at 35 and ends at
        // 135: a neighbour at 135 is fine, one at 134 overlaps. Two directory entries sharing one
        // local header are caught too, as the first one's limit is then its own start.
        if (entry.dataOffset + entry.packedSize > limit) return ZipVerdict::Overlapping;
    }
    return ZipVerdict::Readable;
}

ZipVerdict Check(Source& source, std::uint32_t* failedEntry = nullptr) {
    Directory directory;
    if (!ReadEndRecord(source, directory)) return ZipVerdict::NotAZip;
    std::vector<Entry> entries;
    ZipVerdict verdict = ReadDirectory(source, directory, entries);
    if (verdict == ZipVerdict::Readable) verdict = PlaceEntries(source, directory, entries);
    if (verdict != ZipVerdict::Readable) return verdict;
    std::vector<std::uint8_t> in(kPiece), out(kPiece);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!EntryReadsBack(source, entries[i], in, out)) {
            // Counted from 1 in the order of the bytes in the file, because PlaceEntries has
            // sorted the entries; this may differ from the directory's order.
            if (failedEntry) *failedEntry = static_cast<std::uint32_t>(i + 1);
            return ZipVerdict::Damaged;
        }
    return ZipVerdict::Readable;
}

}  // namespace

ZipVerdict CheckZipFile(const Text& path) {
    return CheckZipFileReport(path).verdict;
}

// A path that is no regular file, or one that does not open, is not examined: the report keeps the
// verdict it was constructed with, and is logged like any other.
ZipReport CheckZipFileReport(const Text& path) {
    ZipReport report;
    if (platform::IsRegularFile(path)) {
        FileSource source(path);
        if (source.Open()) report.verdict = Check(source, &report.entry);
    }
    Log("zip", path + ": " + ZipVerdictName(report));
    return report;
}

Text ZipVerdictName(const ZipReport& report) {
    switch (report.verdict) {
        case ZipVerdict::Readable:
            return "readable";
        case ZipVerdict::NotAZip:
            return "not a zip (no end record, or a directory that does not parse)";
        case ZipVerdict::Unsupported:
            return "unsupported (an enciphered entry or an unknown method)";
        case ZipVerdict::TooManyEntries:
            return "too many entries";
        case ZipVerdict::TooLarge:
            return "declared sizes too large";
        case ZipVerdict::Overlapping:
            return "overlapping entries";
        case ZipVerdict::Damaged:
            // Damaged leaves the switch for the return below, the one text that needs the entry's
            // number.
            break;
    }
    return "damaged: entry " + std::to_string(report.entry) + " does not read back to its length and CRC-32";
}

// Shown to the user, unlike the English names for the log. Empty means readable, and
// FinishDownload depends on that: it renames the download into place only while this text is
// empty.
Text DescribeZipReport(const ZipReport& report) {
    switch (report.verdict) {
        case ZipVerdict::Readable:
            return Text();
        case ZipVerdict::NotAZip:
            return Gbk("下载的文件不是压缩包");
        case ZipVerdict::Unsupported:
            return Gbk("压缩包加密或压缩方式不受支持");
        case ZipVerdict::TooManyEntries:
            return Gbk("压缩包文件过多");
        case ZipVerdict::TooLarge:
            return Gbk("压缩包解压后过大");
        case ZipVerdict::Overlapping:
            return Gbk("压缩包结构异常");
        case ZipVerdict::Damaged:
            break;
    }
    return Gbk("压缩包损坏：第 ") + std::to_string(report.entry) + Gbk(" 个文件校验失败");
}

// Gives the names in directory order, as raw bytes without conversion. Only the directory is read,
// so true does not mean that the entries' data would pass CheckZipFile. On false the list is left
// empty, never partly filled.
bool ReadZipEntryNames(const Text& path, std::vector<Text>& names) {
    names.clear();
    if (!platform::IsRegularFile(path)) return false;
    FileSource source(path);
    Directory directory;
    std::vector<Entry> entries;
    if (!source.Open() || !ReadEndRecord(source, directory) ||
        ReadDirectory(source, directory, entries, &names) != ZipVerdict::Readable) {
        names.clear();
        return false;
    }
    return true;
}

// Runs the same stages as the file check, but writes no log line and does not tell which entry
// failed.
ZipVerdict CheckZip(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    return Check(source);
}
