/*
 * Answers the program's questions about heroes by moving a record cursor and turning fields into
 * texts and numbers. Each operation passes Use a lambda that first positions the cursor and then
 * reads, since a read applies to whichever record is current. The three list builders walk a fixed
 * number of records from the first, while the single-record reads go straight to a record number
 * and give an empty result when it cannot be reached. SetAppliedSkins is the one operation that
 * writes, and it shares its 1e-7 tolerance with the list's applied mark.
 */
#include "catalog/HeroDatabase.h"

#include <cmath>

#include "platform/CodePage.h"
#include "platform/IniFile.h"

// Entry i names the flag in field 25 + i, so entry 4 belongs to field 29; reordering the names
// would mislabel every hero.
const char* const HeroCategoryNames[HeroRecord::categoryCount] = {
    "近战", "远程", "物理", "法术", "坦克", "辅助", "打野", "突进", "男性", "女性",
};

// There is no upper limit, so 5 counts as applied just as 1 does; NaN fails the comparison and
// does not.
bool IsAppliedSkinValue(double value) {
    return value - 1 >= -1e-7;
}

// Unlike the applied mark this is bounded on both sides: a flag of 2 is not set.
bool IsCategoryFlagValue(double value) {
    return std::fabs(value - 1) <= 1e-7;
}

Text HeroCursor::ReadText(int field) {
    const FieldValue value = file_.ReadField(field);
    return value.kind == ValueKind::Text ? value.text : Text();
}

double HeroCursor::ReadNumber(int field) {
    return NumberAsReal(file_.ReadField(field));
}

std::int32_t HeroCursor::ReadInteger(int field) {
    return NumberAsInt32(file_.ReadField(field));
}

int HeroCursor::ReadSkinCount() {
    // A stored 7 gives 5 and -2 gives 0. Without the upper limit, SkinPreview(6) would be field
    // 19, which is already SkinThumbnail(1).
    const std::int32_t count = ReadInteger(HeroRecord::skinCount);
    return count < 0 ? 0 : (count > MaxSkinsPerHero ? MaxSkinsPerHero : count);
}

namespace {

// What a filtered list keeps of a hero: fields 1 and 2 and the record number.
HeroListEntry ListedHero(HeroCursor& c) {
    // Reads whichever record is current, so the caller must position the cursor first; `applied`
    // keeps its default false.
    HeroListEntry entry;
    entry.name = c.ReadText(HeroRecord::heroName);
    entry.iconKey = c.ReadText(HeroRecord::iconKey);
    entry.recordNumber = c.CurrentRecordNumber();
    return entry;
}

}  // namespace

bool HeroDatabase::Open(const Text& path, const Text& password, CatalogueAccess access) {
    return file_.Open(path, password, access);
}

std::vector<HeroListEntry> HeroDatabase::BuildFullHeroList() {
    return Use([](HeroCursor& c) {
        std::vector<HeroListEntry> list;
        // Record number 0 means there is no current record, as on a closed catalogue.
        if (c.CurrentRecordNumber() == 0) return list;
        c.GoToFirst();
        for (int i = 1; i <= HeroRecordCount; ++i) {
            HeroListEntry entry = ListedHero(c);
            entry.applied = IsAppliedSkinValue(c.ReadNumber(HeroRecord::appliedSkin));
            list.push_back(entry);
            // Moves on only after the entry is stored; the last pass asks for record 130, which is
            // not read.
            c.GoTo(i + 1);
        }
        return list;
    });
}

// Takes the field number itself, 25 to 34, not an index into HeroCategoryNames.
std::vector<HeroListEntry> HeroDatabase::BuildCategoryList(int categoryField) {
    return Use([categoryField](HeroCursor& c) {
        std::vector<HeroListEntry> list;
        if (c.CurrentRecordNumber() == 0) return list;
        c.GoToFirst();
        for (int i = 1; i <= HeroRecordCount; ++i) {
            if (IsCategoryFlagValue(c.ReadNumber(categoryField))) list.push_back(ListedHero(c));
            c.GoTo(i + 1);
        }
        return list;
    });
}

std::vector<HeroListEntry> HeroDatabase::SearchHeroes(const std::function<bool(const Text& name)>& matches) {
    return Use([&matches](HeroCursor& c) {
        std::vector<HeroListEntry> list;
        if (c.CurrentRecordNumber() == 0) return list;
        c.GoToFirst();
        // Stops three records earlier than the full list, so records 127 to 129 are never offered
        // to `matches`, which runs while the lock is held.
        for (int i = 1; i <= SearchRecordCount; ++i) {
            if (matches(c.ReadText(HeroRecord::heroName))) list.push_back(ListedHero(c));
            c.GoTo(i + 1);
        }
        return list;
    });
}

HeroSkins HeroDatabase::ShowHeroSkins(int record) {
    return Use([record](HeroCursor& c) {
        HeroSkins skins;
        if (!c.GoTo(record)) return skins;
        skins.firstPreview = c.ReadText(HeroRecord::SkinPreview(1));
        skins.name = c.ReadText(HeroRecord::heroName);
        skins.skinCount = c.ReadSkinCount();
        // Thumbnail k lands at index k - 1. The previews beyond the first are left to PreviewSkin.
        for (int k = 1; k <= skins.skinCount; ++k) skins.thumbnails.push_back(c.ReadText(HeroRecord::SkinThumbnail(k)));
        return skins;
    });
}

Text HeroDatabase::PreviewSkin(int record, int skin) {
    // Field numbers are computed from `skin`, so 0 or 6 would read field 13 or 19, neither of them
    // a preview.
    if (skin < 1 || skin > MaxSkinsPerHero) return Text();
    return Use(
        [record, skin](HeroCursor& c) { return c.GoTo(record) ? c.ReadText(HeroRecord::SkinPreview(skin)) : Text(); });
}

SkinToApply HeroDatabase::ReadSkinToApply(int record, int skin) {
    // Checks against the fixed maximum, not the hero's own skinCount.
    if (skin < 1 || skin > MaxSkinsPerHero) return SkinToApply();
    return Use([record, skin](HeroCursor& c) {
        SkinToApply chosen;
        if (!c.GoTo(record)) return chosen;
        chosen.shareLink = c.ReadText(HeroRecord::SkinLink(skin));
        chosen.heroName = c.ReadText(HeroRecord::heroName);
        return chosen;
    });
}

Text HeroDatabase::HeroName(int record) {
    return Use([record](HeroCursor& c) { return c.GoTo(record) ? c.ReadText(HeroRecord::heroName) : Text(); });
}

int HeroDatabase::FindHero(const Text& name) {
    // ReadText gives an empty text for a field that is not text, so an empty name could match such
    // a record.
    if (name.empty()) return 0;
    return Use([&name](HeroCursor& c) {
        for (int i = 1; i <= HeroRecordCount; ++i)
            if (c.GoTo(i) && c.CurrentRecordNumber() == i && c.ReadText(HeroRecord::heroName) == name) return i;
        return 0;
    });
}

void HeroDatabase::SetAppliedSkins(const std::function<int(const Text& heroName)>& skinOf) {
    Use([&skinOf](HeroCursor& c) {
        for (int i = 1; i <= HeroRecordCount; ++i) {
            // Past the last record GoTo stays on the last: each record once.
            if (!c.GoTo(i) || c.CurrentRecordNumber() != i) break;
            const int wanted = skinOf(c.ReadText(HeroRecord::heroName));
            // A stored 2.9999999 becomes 3 through the added 1e-7, and 0 stays 0. Values such as
            // 0.5 or 250 become -1, which differs from any skin number; the bound of 100 also
            // keeps the cast within int.
            const double now = c.ReadNumber(HeroRecord::appliedSkin);
            // A value no skin has (negative, huge, not a number) is rewritten too.
            const int current = IsAppliedSkinValue(now) && now < 100 ? static_cast<int>(std::floor(now + 1e-7))
                                : now == 0                           ? 0
                                                                     : -1;
            if (current != wanted) c.WriteField(HeroRecord::appliedSkin, FieldValue::OfInteger(wanted));
        }
    });
}

std::vector<Text> HeroDatabase::LoadAdBlock() {
    return Use([](HeroCursor& c) {
        std::vector<Text> texts;
        if (!c.GoTo(1)) return texts;
        // A field that is not text still adds an empty entry, so field f is at index f - 35, and
        // callers rely on that.
        for (int field = HeroRecord::firstAdField; field <= HeroRecord::lastAdField; ++field)
            texts.push_back(c.ReadText(field));
        return texts;
    });
}

bool HeroNameMatches(const Text& name, const Text& wanted) {
    // Only whether an occurrence exists matters here, not its position.
    return FindTextReverse(name, wanted) != -1;
}

Text HeroSearchHint() {
    return Gbk("搜索英雄");
}
