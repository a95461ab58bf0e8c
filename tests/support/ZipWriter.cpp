/*
 * Builds zip archives in memory, field by field. PutLocal appends a header with its data and
 * returns a DirectoryEntry that remembers where it began; PutDirectory turns the collected entries
 * into the central directory and the end record, so it comes last. Offsets count from the start of
 * `out`, which must therefore also be the start of the archive. MakeZip runs the whole sequence
 * for ordinary archives.
 */
#include "support/ZipWriter.h"

#include <zlib.h>

namespace zipwriter {

// Low byte first, as zip wants: 0x0102 is written 02 01. Bits above the sixteenth are dropped.
void Put16(ZipBytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(ZipBytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutText(ZipBytes& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}

std::string RawDeflate(const std::string& data) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, the form
    // a zip entry holds.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that the single deflate call with Z_FINISH can complete; the
    // resize to total_out cuts the rest.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::uint32_t Crc(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

DirectoryEntry PutLocal(ZipBytes& out, const std::string& name, std::uint32_t method, std::uint32_t crc,
                        const std::string& packed, std::uint32_t size, std::uint32_t dosDate) {
    // Taken before anything is written, while out.size() is still the offset of this header.
    // `size` and `crc` are stored as given and not compared with `packed`.
    const DirectoryEntry entry{
        name,   method, crc, static_cast<std::uint32_t>(packed.size()), size, static_cast<std::uint32_t>(out.size()),
        dosDate};
    Put32(out, 0x04034b50);
    // Version needed, flags, method, time, date. Flags of 0 say that the checksum and sizes stand
    // in this header, not after the data.
    Put16(out, 20), Put16(out, 0), Put16(out, method), Put16(out, 0), Put16(out, dosDate);
    Put32(out, crc), Put32(out, entry.packedSize), Put32(out, size);
    Put16(out, static_cast<std::uint32_t>(name.size())), Put16(out, 0);
    PutText(out, name);
    PutText(out, packed);
    return entry;
}

void PutDirectory(ZipBytes& out, const std::vector<DirectoryEntry>& entries) {
    // Built apart because the end record needs its length, and its offset is the size of `out`
    // just before it is appended.
    ZipBytes directory;
    for (const DirectoryEntry& e : entries) {
        Put32(directory, 0x02014b50);
        Put16(directory, 20), Put16(directory, 20), Put16(directory, 0), Put16(directory, e.method);
        Put16(directory, 0), Put16(directory, e.dosDate);
        Put32(directory, e.crc), Put32(directory, e.packedSize), Put32(directory, e.size);
        Put16(directory, static_cast<std::uint32_t>(e.name.size()));
        // Lengths of extra field and comment, disk number, internal attributes; the external
        // attributes follow as 32 bits.
        Put16(directory, 0), Put16(directory, 0), Put16(directory, 0), Put16(directory, 0);
        Put32(directory, 0), Put32(directory, e.localOffset);
        PutText(directory, e.name);
    }
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    Put32(out, 0x06054b50);
    Put16(out, 0), Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size() & 0xFFFF));
    Put16(out, static_cast<std::uint32_t>(entries.size() & 0xFFFF));
    Put32(out, static_cast<std::uint32_t>(directory.size())), Put32(out, directoryOffset);
    Put16(out, 0);
}

ZipBytes MakeZip(const std::vector<ZipEntry>& entries, std::uint32_t dosDate) {
    ZipBytes out;
    std::vector<DirectoryEntry> directory;
    // Checksum and size come from the unpacked data, whichever method (8 deflated, 0 stored) is
    // used.
    for (const ZipEntry& e : entries)
        directory.push_back(PutLocal(out, e.name, e.deflate ? 8 : 0, Crc(e.data),
                                     e.deflate ? RawDeflate(e.data) : e.data, static_cast<std::uint32_t>(e.data.size()),
                                     dosDate));
    PutDirectory(out, directory);
    return out;
}

}  // namespace zipwriter
