// The hero catalogue "sj.edb": one record per hero, reached by meaning.
//
// The catalogue has one record cursor for the whole process, and the window
// thread, the advertisement loader and the apply worker all use it. So the
// cursor is never handed out on its own: every use runs as one unit under the
// catalogue's lock, either as one of the record-addressed operations below or
// inside Use(), and no other thread can move the cursor in the middle of it.
// The lock covers file operations only; nothing here waits on the network or
// on the window thread.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "catalog/CatalogueFile.h"

// The catalogue's file name in the program's folder.
constexpr const char kCatalogueFileName[] = "sj.edb";

// Field numbers of a hero record, by meaning.
struct HeroRecord {
    static constexpr int heroName = 1;
    static constexpr int iconKey = 2;
    static constexpr int skinCount = 3;
    static constexpr int appliedSkin = 24;
    static constexpr int firstCategoryFlag = 25;  // to 34, in the order of HeroCategoryNames
    static constexpr int categoryCount = 10;
    static constexpr int SkinLink(int skin) { return 3 + skin; }
    static constexpr int SkinPreview(int skin) { return 13 + skin; }
    static constexpr int SkinThumbnail(int skin) { return 18 + skin; }
    // The advertisement block, in record 1 only.
    static constexpr int AdText(int n) { return 33 + 2 * n; }  // n = 1 to 8
    static constexpr int AdTextAddress(int n) { return 34 + 2 * n; }
    static constexpr int AdBannerAddress(int n) { return 50 + n; }  // n = 1 to 4
    static constexpr int AdBannerPicture(int n) { return 54 + n; }
    static constexpr int firstAdField = 35;
    static constexpr int lastAdField = 58;
};

constexpr int HeroRecordCount = 129;    // walked by the full list, the category filters and clear-all
constexpr int SearchRecordCount = 126;  // walked by the search
constexpr int MaxSkinsPerHero = 5;

// The categories of fields 25 to 34 (UTF-8; Gbk() turns them into program texts).
extern const char* const HeroCategoryNames[HeroRecord::categoryCount];

// The reading tolerances of the numeric fields.
bool IsAppliedSkinValue(double value);   // from 0.9999999 upward
bool IsCategoryFlagValue(double value);  // within 1e-7 of 1

// The operations on the cursor, for a use sequence inside HeroDatabase::Use.
class HeroCursor {
public:
    HeroCursor(const HeroCursor&) = delete;
    HeroCursor& operator=(const HeroCursor&) = delete;

    void GoToFirst() { file_.GoToFirst(); }
    bool GoTo(int record) { return file_.GoTo(record); }
    int CurrentRecordNumber() const { return file_.CurrentRecordNumber(); }
    int RecordCount() { return file_.RecordCount(); }
    FieldValue ReadField(int field) { return file_.ReadField(field); }
    bool WriteField(int field, const FieldValue& value) { return file_.WriteField(field, value); }

    // A text field's text; empty for a field of any other kind.
    Text ReadText(int field);
    // A numeric field as a real number; 0 for any other kind.
    double ReadNumber(int field);
    // A numeric field as a 32-bit integer; 0 for any other kind.
    std::int32_t ReadInteger(int field);
    // skinCount limited to 0..MaxSkinsPerHero: a sixth skin has no fields of its own.
    int ReadSkinCount();

private:
    friend class HeroDatabase;
    explicit HeroCursor(CatalogueFile& file) : file_(file) {}
    CatalogueFile& file_;
};

struct HeroListEntry {
    Text name;
    Text iconKey;
    int recordNumber = 0;
    bool applied = false;  // full list only
};

struct HeroSkins {
    Text firstPreview;  // field 14, shown when the panel opens
    Text name;
    int skinCount = 0;
    std::vector<Text> thumbnails;  // one per skin
};

// What an apply of one skin needs from the hero's record.
struct SkinToApply {
    Text shareLink;
    Text heroName;
};

class HeroDatabase {
public:
    bool Open(const Text& path, const Text& password, CatalogueAccess access = CatalogueAccess::Write);
    bool IsOpen() const { return file_.IsOpen(); }
    CatalogueError LastError() const { return file_.LastError(); }
    void Close() { file_.Close(); }

    // Runs `sequence(HeroCursor&)` as one unit under the catalogue's lock.
    template <typename Sequence>
    auto Use(Sequence&& sequence) {
        const auto hold = file_.Hold();
        HeroCursor cursor(file_);
        return std::forward<Sequence>(sequence)(cursor);
    }

    // The uses of the program, each one unit. On a closed catalogue the walks
    // give nothing and the writes write nothing.
    std::vector<HeroListEntry> BuildFullHeroList();
    std::vector<HeroListEntry> BuildCategoryList(int categoryField);
    std::vector<HeroListEntry> SearchHeroes(const std::function<bool(const Text& name)>& matches);
    HeroSkins ShowHeroSkins(int record);
    Text PreviewSkin(int record, int skin);
    // The share link of `skin` (1 to MaxSkinsPerHero) and the hero's name.
    SkinToApply ReadSkinToApply(int record, int skin);
    Text HeroName(int record);
    // The first record among the walked ones whose hero is named `name`; 0 when none.
    int FindHero(const Text& name);
    // Sets appliedSkin of every walked record to `skinOf`(its hero's name),
    // writing only the records whose value differs.
    void SetAppliedSkins(const std::function<int(const Text& heroName)>& skinOf);
    // Fields 35 to 58 of record 1, in order; empty when closed.
    std::vector<Text> LoadAdBlock();

private:
    CatalogueFile file_;
};

// The search's rule: `wanted` occurs in the hero's name, case as typed.
bool HeroNameMatches(const Text& name, const Text& wanted);
// What the search box holds until the user clicks into it: searching for it
// searches nothing.
Text HeroSearchHint();
