#include "skins/ZipCheck.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/Console.h"

namespace {

// Positioned reads of the archive, whatever holds it.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t Size() const = 0;
    // Exactly `size` bytes at `offset`, or false.
    virtual bool Read(std::uint64_t offset, void* out, std::size_t size) = 0;
};

class MemorySource : public Source {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t size) override {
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
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
        return in_.gcount() == static_cast<std::streamsize>(size);
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

std::uint32_t U16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kPiece = 64 * 1024;

struct Entry {
    std::uint32_t flags, method, crc, packedSize, size, localOffset;
};

// Reads `packedSize` bytes at `offset` and checks that they give `size` bytes
// with CRC `crc`, stored (method 0) or deflated (method 8).
bool EntryReadsBack(Source& source, std::uint64_t offset, const Entry& entry) {
    std::vector<std::uint8_t> in(kPiece);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t produced = 0;
    std::uint64_t left = entry.packedSize;
    if (entry.method == 0) {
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
    if (entry.method != 8) return false;  // the game's archives are stored or deflated

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    std::vector<std::uint8_t> out(kPiece);
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        // With no input left, inflate still gives out what it holds and then
        // answers Z_BUF_ERROR: the data ended before the deflate stream did.
        if (stream.avail_in == 0 && left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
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
    return status == Z_STREAM_END && produced == entry.size && crc == entry.crc;
}

bool Check(Source& source) {
    const std::uint64_t size = source.Size();
    if (size < kEndSize) return false;

    // The end record: the last one whose comment reaches exactly to the end.
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + kMaxComment));
    std::vector<std::uint8_t> tail(tailSize);
    const std::uint64_t tailStart = size - tailSize;
    if (!source.Read(tailStart, tail.data(), tailSize)) return false;
    std::size_t at = tailSize;
    bool found = false;
    for (std::size_t i = tailSize - kEndSize + 1; i-- > 0;) {
        if (U32(&tail[i]) == kEndSignature && i + kEndSize + U16(&tail[i + 20]) == tailSize) {
            at = i;
            found = true;
            break;
        }
    }
    if (!found) return false;
    const std::uint8_t* end = &tail[at];
    const std::uint64_t endOffset = tailStart + at;
    const std::uint32_t disk = U16(end + 4), directoryDisk = U16(end + 6);
    const std::uint32_t entriesHere = U16(end + 8), entries = U16(end + 10);
    const std::uint32_t directorySize = U32(end + 12), directoryOffset = U32(end + 16);
    // One disk only; the 64-bit extension (marked by all-ones fields) is not read.
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries) return false;
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) return false;
    if (static_cast<std::uint64_t>(directoryOffset) + directorySize > endOffset) return false;

    std::vector<std::uint8_t> directory(directorySize);
    if (!source.Read(directoryOffset, directory.data(), directorySize)) return false;
    std::size_t pos = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (directorySize - pos < kCentralSize) return false;
        const std::uint8_t* h = &directory[pos];
        if (U32(h) != kCentralSignature) return false;
        Entry entry{U16(h + 8), U16(h + 10), U32(h + 16), U32(h + 20), U32(h + 24), U32(h + 42)};
        const std::size_t headerSize = kCentralSize + U16(h + 28) + U16(h + 30) + U16(h + 32);
        if (directorySize - pos < headerSize) return false;
        pos += headerSize;
        if (entry.flags & 1) return false;  // enciphered: the game cannot read it
        if (entry.size == 0xFFFFFFFF || entry.packedSize == 0xFFFFFFFF || entry.localOffset == 0xFFFFFFFF)
            return false;

        std::uint8_t local[kLocalSize];
        if (!source.Read(entry.localOffset, local, kLocalSize) || U32(local) != kLocalSignature) return false;
        const std::uint64_t dataOffset = static_cast<std::uint64_t>(entry.localOffset) + kLocalSize + U16(local + 26) +
                                         U16(local + 28);
        if (dataOffset + entry.packedSize > directoryOffset) return false;
        if (!EntryReadsBack(source, dataOffset, entry)) return false;
    }
    return pos == directorySize;
}

}  // namespace

bool IsReadableZipFile(const Text& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(platform::NativePath(path), error)) return false;
    FileSource source(path);
    return source.Open() && Check(source);
}

bool IsReadableZip(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    return Check(source);
}
