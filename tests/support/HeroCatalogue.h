// Hero catalogues for the tests, made with the catalogue writer: records with
// the hero fields filled in and the numbers stored in the kinds asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/CatalogueWriter.h"
#include "catalog/HeroDatabase.h"
#include "platform/CodePage.h"

namespace herotest {

// One hero record; numbers are stored in the kinds of HeroCatalogueDescription.
struct Hero {
    Text name;
    Text iconKey;
    // Held as a double so that a test can give a fraction; Number turns it into the kind the
    // catalogue stores.
    double skinCount = 2;
    double applied = 0;
    // flags[c] goes to field 25 + c, so flags[0] is field 25 and flags[9] is field 34.
    double flags[10] = {};
    Text previews[5];
    Text thumbnails[5];
};

// Each kind here sets both the field's definition and the way its values are made, so the two
// agree in every record.
struct HeroCatalogueDescription {
    FieldKind skinCountKind = FieldKind::Integer;
    FieldKind appliedKind = FieldKind::Integer;
    FieldKind flagKind = FieldKind::Byte;
    int textWidth = 40;  // of every text field
    std::vector<Hero> heroes;
};

// Hero r: "英雄r", icon "Hero<r>", previews "\pic\r-k.jpg", thumbnails "\pic\r-k.png".
inline std::vector<Hero> NumberedHeroes(int count) {
    // `count` must not be negative, as the cast would make it a huge size; 0 gives an empty list.
    std::vector<Hero> heroes(static_cast<std::size_t>(count));
    for (int r = 1; r <= count; ++r) {
        Hero& h = heroes[static_cast<std::size_t>(r) - 1];
        h.name = Gbk("英雄") + std::to_string(r);
        h.iconKey = "Hero" + std::to_string(r);
        for (int k = 1; k <= 5; ++k) {
            h.previews[k - 1] = "\\pic\\" + std::to_string(r) + "-" + std::to_string(k) + ".jpg";
            h.thumbnails[k - 1] = "\\pic\\" + std::to_string(r) + "-" + std::to_string(k) + ".png";
        }
    }
    return heroes;
}

// Kinds other than Double and Float go through a 64-bit integer, which cuts the fraction towards
// zero: 2.7 is stored as 2.
inline FieldValue Number(FieldKind kind, double value) {
    if (kind == FieldKind::Double || kind == FieldKind::Float) return FieldValue::OfDouble(value);
    return FieldValue::OfLong(static_cast<std::int64_t>(value));
}

inline Bytes BuildHeroCatalogue(const HeroCatalogueDescription& description, const Text& password) {
    CatalogueDescription d;
    // Fields count from 1 and a record's values from 0, so field f is record[f - 1] below.
    for (int f = 1; f <= 58; ++f) {
        CatalogueField field;
        field.name = "f" + std::to_string(f);
        field.kind = FieldKind::Text;
        field.offset = -1;
        if (f == HeroRecord::skinCount) field.kind = description.skinCountKind;
        if (f == HeroRecord::appliedSkin) field.kind = description.appliedKind;
        if (f >= 25 && f <= 34) field.kind = description.flagKind;
        field.width = field.kind == FieldKind::Text ? description.textWidth : 0;
        d.fields.push_back(field);
    }
    for (const Hero& h : description.heroes) {
        // Every slot starts as empty text, and the number fields must then all be overwritten with
        // values of their own kind.
        std::vector<FieldValue> record(58, FieldValue::OfText(Text()));
        record[0] = FieldValue::OfText(h.name);
        record[1] = FieldValue::OfText(h.iconKey);
        record[2] = Number(description.skinCountKind, h.skinCount);
        // The HeroRecord functions give field numbers from 1, hence the - 1. All five skins of a
        // hero share one link, while previews and thumbnails differ by skin.
        for (int k = 1; k <= 5; ++k) {
            record[static_cast<std::size_t>(HeroRecord::SkinLink(k)) - 1] =
                FieldValue::OfText("http://share/" + h.iconKey);
            record[static_cast<std::size_t>(HeroRecord::SkinPreview(k)) - 1] = FieldValue::OfText(h.previews[k - 1]);
            record[static_cast<std::size_t>(HeroRecord::SkinThumbnail(k)) - 1] =
                FieldValue::OfText(h.thumbnails[k - 1]);
        }
        record[23] = Number(description.appliedKind, h.applied);
        for (int c = 0; c < 10; ++c)
            record[static_cast<std::size_t>(24 + c)] = Number(description.flagKind, h.flags[c]);
        d.records.push_back(record);
    }
    return BuildCatalogue(d, password);
}

// The applied mark (field 24) of hero `record` in `database`.
inline int AppliedSkin(HeroDatabase& database, int record) {
    // The cursor has to stand on the record before the field is read, so both steps happen inside
    // one Use call.
    return database.Use([record](HeroCursor& c) {
        c.GoTo(record);
        return c.ReadInteger(HeroRecord::appliedSkin);
    });
}

}  // namespace herotest
