// Zip archives for the tests, written by hand: stored or deflated entries,
// local headers, central directory and end record.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/Text.h"

namespace ziptest {

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = true;
};

inline void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void PutText(Bytes& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}

inline std::string RawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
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

inline std::uint32_t Crc(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// One entry as the central directory describes it; hand-made archives may
// point several entries at one local header or declare sizes their data
// does not have.
struct DirectoryEntry {
    std::string name;
    std::uint32_t method = 8;
    std::uint32_t crc = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t localOffset = 0;
};

// A local header, its name and `packed` appended to `out`; the entry that
// describes it.
inline DirectoryEntry PutLocal(Bytes& out, const std::string& name, std::uint32_t method, std::uint32_t crc,
                               const std::string& packed, std::uint32_t size) {
    const DirectoryEntry entry{
        name, method, crc, static_cast<std::uint32_t>(packed.size()), size, static_cast<std::uint32_t>(out.size())};
    Put32(out, 0x04034b50);
    Put16(out, 20), Put16(out, 0), Put16(out, method), Put16(out, 0), Put16(out, 0);
    Put32(out, crc), Put32(out, entry.packedSize), Put32(out, size);
    Put16(out, static_cast<std::uint32_t>(name.size())), Put16(out, 0);
    PutText(out, name);
    PutText(out, packed);
    return entry;
}

// The central directory of `entries` and the end record, appended to `out`.
// The end record's entry count is 16 bits: 65,536 entries write 0.
inline void PutDirectory(Bytes& out, const std::vector<DirectoryEntry>& entries) {
    Bytes directory;
    for (const DirectoryEntry& e : entries) {
        Put32(directory, 0x02014b50);
        Put16(directory, 20), Put16(directory, 20), Put16(directory, 0), Put16(directory, e.method);
        Put16(directory, 0), Put16(directory, 0);
        Put32(directory, e.crc), Put32(directory, e.packedSize), Put32(directory, e.size);
        Put16(directory, static_cast<std::uint32_t>(e.name.size()));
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

inline Bytes MakeZip(const std::vector<ZipEntry>& entries) {
    Bytes out;
    std::vector<DirectoryEntry> directory;
    for (const ZipEntry& e : entries)
        directory.push_back(PutLocal(out, e.name, e.deflate ? 8 : 0, Crc(e.data),
                                     e.deflate ? RawDeflate(e.data) : e.data,
                                     static_cast<std::uint32_t>(e.data.size())));
    PutDirectory(out, directory);
    return out;
}

// A skin archive of a few hundred kilobytes: two deflated entries, one stored.
inline Bytes SkinArchive(const std::string& tag) {
    std::string texture;
    for (int i = 0; i < 40000; ++i) texture += tag + std::to_string(i * 7919 % 10007);
    return MakeZip({{"DATA/Characters/" + tag + "/skin.dds", texture, true},
                    {"DATA/Characters/" + tag + "/skin.inibin", "inibin " + tag, false},
                    {"DATA/Characters/" + tag + "/skin.skn", std::string(3000, 'k'), true}});
}

}  // namespace ziptest
