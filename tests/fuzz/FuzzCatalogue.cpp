// Arbitrary bytes opened as a plain catalogue and, enciphered, as a "WCDB"
// one; every field of every record is read and written back. Nothing may
// crash, and no write may reach outside the file. Read-only and candidate
// opens read everything and never change a byte, and a file accepted as a
// candidate is one that an open for writing leaves at its length.
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "catalog/CatalogueFile.h"
#include "platform/Paths.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

Text FuzzPath() {
    static const Text path = platform::PathText(std::filesystem::temp_directory_path() /
                                                ("fuzz-catalogue-" + std::to_string(getpid()) + ".edb"));
    return path;
}

Bytes ReadImage() {
    std::ifstream in(platform::NativePath(FuzzPath()), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every field of the first records, and the kinds they carry.
void ReadAll(CatalogueFile& file) {
    const int fields = static_cast<int>(std::min<std::size_t>(file.Fields().size(), 64));
    const int records = std::min(file.RecordCount(), 64);
    for (int r = 0; r <= records + 1; ++r) {
        Check(file.GoTo(r));
        for (int f = 1; f <= fields; ++f)
            Check(file.ReadField(f).kind == ValueKindOf(file.Fields()[static_cast<std::size_t>(f) - 1].kind));
    }
}

void Walk(const Bytes& image, const Text& password) {
    {
        std::ofstream out(platform::NativePath(FuzzPath()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    bool candidate = false;
    {
        CatalogueFile file;
        candidate = file.Open(FuzzPath(), password, CatalogueAccess::Candidate);
        if (candidate) ReadAll(file);
    }
    {
        CatalogueFile file;
        if (file.Open(FuzzPath(), password, CatalogueAccess::ReadOnly)) {
            ReadAll(file);
            Check(!file.WriteField(1, FieldValue::OfDouble(1)));
        }
    }
    Check(ReadImage() == image);

    CatalogueFile file;
    if (!file.Open(FuzzPath(), password)) {
        Check(!candidate);
        return;
    }
    const std::uintmax_t length = std::filesystem::file_size(platform::NativePath(FuzzPath()));
    Check(length <= image.size());
    if (candidate) Check(length == image.size());
    const int fields = static_cast<int>(std::min<std::size_t>(file.Fields().size(), 64));
    const int records = std::min(file.RecordCount(), 64);
    for (int r = 0; r <= records + 1; ++r) {
        Check(file.GoTo(r));
        for (int f = 0; f <= fields + 1; ++f) {
            const FieldValue value = file.ReadField(f);
            if (f >= 1 && f <= fields)
                Check(value.kind == ValueKindOf(file.Fields()[static_cast<std::size_t>(f) - 1].kind));
            file.WriteField(f, value);
            file.WriteField(f, FieldValue::OfDouble(-1e300));
        }
    }
    file.Close();
    Check(std::filesystem::file_size(platform::NativePath(FuzzPath())) == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes image(data, data + size);
    Walk(image, "");
    if (image.size() >= 61) {
        // The same bytes as the plain side of an enciphered file of password "p@ss".
        CatalogueCipher cipher("p@ss");
        std::memcpy(image.data(), "WCDB", 4);
        std::memcpy(image.data() + 28, cipher.CheckText().c_str(), 33);
        cipher.Apply(0, image.data(), image.size());
        Walk(image, "p@ss");
    }
    return 0;
}
