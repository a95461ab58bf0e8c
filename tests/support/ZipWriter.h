// Zip archives written by hand, for the tests and the demo world: stored or
// deflated entries, local headers, central directory and end record. The
// pieces are separate so that a test can build archives no zip tool would:
// several entries pointing at one local header, sizes the data does not have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zipwriter {

using ZipBytes = std::vector<std::uint8_t>;

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = true;
};

void Put16(ZipBytes& out, std::uint32_t v);
void Put32(ZipBytes& out, std::uint32_t v);
void PutText(ZipBytes& out, const std::string& s);

std::string RawDeflate(const std::string& data);
std::uint32_t Crc(const std::string& data);

// One entry as the central directory describes it.
struct DirectoryEntry {
    std::string name;
    std::uint32_t method = 8;
    std::uint32_t crc = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t localOffset = 0;
    std::uint32_t dosDate = 0;  // 0: no date; 0x21: 1980-01-01
};

// A local header, its name and `packed` appended to `out`; the entry that
// describes it.
DirectoryEntry PutLocal(ZipBytes& out, const std::string& name, std::uint32_t method, std::uint32_t crc,
                        const std::string& packed, std::uint32_t size, std::uint32_t dosDate = 0);

// The central directory of `entries` and the end record, appended to `out`.
// The end record's entry count is 16 bits: 65,536 entries write 0.
void PutDirectory(ZipBytes& out, const std::vector<DirectoryEntry>& entries);

// An archive of `entries`, every one dated `dosDate`.
ZipBytes MakeZip(const std::vector<ZipEntry>& entries, std::uint32_t dosDate = 0);

}  // namespace zipwriter
