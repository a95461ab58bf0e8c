/*
 * Builds a catalogue image in memory, laid out as CatalogueFile::Open expects it, and moves whole
 * files between memory and disk. BuildCatalogue settles field offsets and record size first, since
 * every later position depends on them, then fills header, descriptors and records, and enciphers
 * the finished image last.
 */
#include "catalog/CatalogueWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Paths.h"

namespace {

void PutInt32(Bytes& image, std::size_t offset, std::int32_t value) {
    std::memcpy(image.data() + offset, &value, 4);
}

}  // namespace

Bytes BuildCatalogue(CatalogueDescription d, const Text& password) {
    std::int64_t packed = 0;
    std::int64_t size = 0;
    for (CatalogueField& field : d.fields) {
        // A negative offset means the end of the field listed just before. An Integer and a Text
        // of width 10, both at -1, then a Short at 20 get offsets 0, 4 and 20; size ends at 22.
        if (field.offset < 0) field.offset = static_cast<std::int32_t>(packed);
        const std::int64_t end = field.offset + FieldWidth(field.kind, field.width);
        packed = end;
        size = std::max(size, end);
    }
    const std::int32_t recordSize =
        d.recordSize > 0 ? d.recordSize : static_cast<std::int32_t>(std::max<std::int64_t>(size, 1));
    const std::size_t fieldCount = d.fields.size();
    const std::size_t first = static_cast<std::size_t>(CatalogueFile::kHeaderSize + 4) +
                              static_cast<std::size_t>(CatalogueFile::kDescriptorSize) * fieldCount;
    // Zero filling matters: it ends short names and stands for values that are None or not given.
    Bytes image(first + d.records.size() * static_cast<std::size_t>(recordSize), 0);
    std::memcpy(image.data(), "WEDB", 4);
    PutInt32(image, 4, d.version);
    // A claimed count may differ from the records present, which gives an image that CheckLength
    // finds too short or too long.
    PutInt32(image, 16, d.claimedRecordCount >= 0 ? d.claimedRecordCount : static_cast<std::int32_t>(d.records.size()));
    PutInt32(image, 20, 1);
    PutInt32(image, 24, recordSize);
    PutInt32(image, 112, static_cast<std::int32_t>(fieldCount));
    for (std::size_t f = 0; f < fieldCount; ++f) {
        const CatalogueField& field = d.fields[f];
        const std::size_t at = 116 + 72 * f;
        // At most 16 bytes are copied, so the 17th stays zero, as Open requires of a name.
        std::memcpy(image.data() + at, field.name.data(), std::min<std::size_t>(field.name.size(), 16));
        PutInt32(image, at + 20, static_cast<std::int32_t>(field.kind));
        PutInt32(image, at + 24, field.offset);
        PutInt32(image, at + 28, field.width);
    }
    for (std::size_t r = 0; r < d.records.size(); ++r) {
        for (std::size_t f = 0; f < fieldCount && f < d.records[r].size(); ++f) {
            const CatalogueField& field = d.fields[f];
            Bytes bytes;
            if (d.records[r][f].kind == ValueKind::None) continue;  // left as zero bytes
            if (!EncodeField(field.kind, field.width, d.records[r][f], bytes)) return Bytes();
            const std::size_t at =
                first + r * static_cast<std::size_t>(recordSize) + static_cast<std::size_t>(field.offset);
            if (at + bytes.size() > image.size()) return Bytes();
            std::memcpy(image.data() + at, bytes.data(), bytes.size());
        }
    }
    if (!password.empty()) EncipherCatalogueImage(image, password);
    return image;
}

void EncipherCatalogueImage(Bytes& image, const Text& password) {
    // The check text with its closing zero takes bytes 28 to 60, so a shorter image has no room
    // for it and is left unchanged.
    if (image.size() < 61) return;
    CatalogueCipher cipher(password);
    std::memcpy(image.data(), "WCDB", 4);
    // Written before Apply so that it is enciphered with the rest; Apply itself skips the magic.
    std::memcpy(image.data() + 28, cipher.CheckText().c_str(), 33);
    cipher.Apply(0, image.data(), image.size());
}

bool WriteCatalogueFile(const Text& path, const Bytes& image) {
    std::ofstream out(platform::NativePath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(out);
}

// A file that cannot be opened gives the same empty result as an empty one.
Bytes ReadWholeFile(const Text& path) {
    std::ifstream in(platform::NativePath(path), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
