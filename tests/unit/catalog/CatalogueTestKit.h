// Fixtures of the catalogue tests: a temporary folder of the test's own and
// catalogue images made with the catalogue writer.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include "catalog/CatalogueWriter.h"
#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace catalogtest {

// The folder is emptied on construction as well as deleted on destruction, so a test starts clean
// even when a folder of the same name was left behind.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The counter keeps folders made in one run apart, and the address adds a part that can
        // differ between runs. Outside a running test info is null and a fixed word replaces the
        // test's name.
        std::string name = std::string("skinhelper-") + (info ? info->name() : "test") + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(this) % 100000) + "-" +
                           std::to_string(counter++);
        // Names of parameterized tests contain slashes, which would turn the one folder into
        // nested ones.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // With an error code a failed removal is not thrown; an exception leaving a destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A path of ours (code page 936) inside the folder.
    Text File(const Text& name) const { return platform::PathText(path_) + "\\" + name; }

private:
    std::filesystem::path path_;
};

inline CatalogueField Field(const char* name, FieldKind kind, std::int32_t offset = -1, std::int32_t width = 0) {
    CatalogueField field;
    field.name = name;
    field.kind = kind;
    field.offset = offset;
    field.width = width;
    return field;
}

inline FieldValue Real(ValueKind kind, double value) {
    return FieldValue::OfKind(kind, 0, value);
}
inline FieldValue Integer(ValueKind kind, std::int64_t value) {
    return FieldValue::OfKind(kind, value, 0);
}

// Copies in the machine's own byte order and works at unaligned offsets. Nothing checks the range:
// offset + 4 must not exceed the image's size.
inline void PutInt32(Bytes& image, std::size_t offset, std::int32_t value) {
    std::memcpy(image.data() + offset, &value, 4);
}
inline std::int32_t GetInt32(const Bytes& image, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, image.data() + offset, 4);
    return value;
}

// The bytes of `path` as they read after deciphering with `password`.
inline Bytes PlainImageOf(const Text& path, const Text& password) {
    Bytes image = ReadWholeFile(path);
    // With an empty password the bytes are returned as read.
    if (!password.empty()) CatalogueCipher(password).Apply(0, image.data(), image.size());
    return image;
}

// A hero catalogue of `records` records with the 58 fields of a hero record,
// all texts except the numbers of fields 3, 24 and 25 to 34 (in the given kinds).
struct HeroFixture {
    FieldKind skinCountKind = FieldKind::Integer;
    FieldKind appliedKind = FieldKind::Integer;
    FieldKind flagKind = FieldKind::Byte;
    int records = HeroRecordCount;
};

// Lays out the fields first, then fills each record by looking up the kind of each field, so a
// changed kind in the fixture alters both the layout and the values.
inline CatalogueDescription HeroCatalogue(const HeroFixture& fixture) {
    CatalogueDescription d;
    for (int f = 1; f <= 58; ++f) {
        FieldKind kind = FieldKind::Text;
        if (f == HeroRecord::skinCount) kind = fixture.skinCountKind;
        if (f == HeroRecord::appliedSkin) kind = fixture.appliedKind;
        if (f >= 25 && f <= 34) kind = fixture.flagKind;
        d.fields.push_back(Field(("f" + std::to_string(f)).c_str(), kind, -1, kind == FieldKind::Text ? 48 : 0));
    }
    for (int r = 1; r <= fixture.records; ++r) {
        std::vector<FieldValue> record;
        for (int f = 1; f <= 58; ++f) {
            const FieldKind kind = d.fields[static_cast<std::size_t>(f) - 1].kind;
            if (kind != FieldKind::Text) {
                // Flags alternate by record and field: field 25 is 0 in record 1 (26 % 2) and 1 in
                // record 2 (27 % 2). Each hero has two skins and none applied.
                const int value = f == HeroRecord::skinCount ? 2 : (f >= 25 && f <= 34 ? (r + f) % 2 : 0);
                record.push_back(FieldValue::OfInteger(value));
            } else {
                // Each text names its own record and field, so field 6 of record 7 ends in 7-6 and
                // a read from the wrong place shows in the comparison.
                record.push_back(FieldValue::OfText(Gbk("英雄") + std::to_string(r) + "-" + std::to_string(f)));
            }
        }
        d.records.push_back(record);
    }
    return d;
}

}  // namespace catalogtest
