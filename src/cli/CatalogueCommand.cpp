// skinhelper-cli catalogue dump|make|heroes: catalogue files as JSON, opened
// through CatalogueFile as the program opens them, but read-only: a damaged
// file is shown as the program would see it and its bytes are left alone.
#include <cmath>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "catalog/CatalogueWriter.h"
#include "catalog/HeroDatabase.h"
#include "cli/Commands.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

using json = nlohmann::ordered_json;

namespace {

const char kUsage[] =
    "usage: skinhelper-cli catalogue dump FILE [--password P]\n"
    "       skinhelper-cli catalogue make DESCRIPTION.json OUT [--password P]\n"
    "       skinhelper-cli catalogue heroes FILE [--password P]\n";

// JSON holds UTF-8 while program texts are in code page 936, so texts pass through here on their
// way into the output.
std::string Utf8(const Text& text) {
    return platform::Cp936ToUtf8(text);
}

// Without --password: none for a plain file, the settings' catalogue password
// for an enciphered one.
Text PasswordFor(const CommandLine& line, const Settings& settings, const Text& path) {
    // Tests whether the option is present, not whether it has a value, so an explicitly empty
    // password is used as given.
    if (line.options.count("password")) return line.Option("password");
    std::ifstream in(platform::NativePath(path), std::ios::binary);
    // The zeroed buffer lets a missing file, or one under four bytes, compare unequal to the magic
    // and go on without a password; Open then reports the error.
    char magic[4] = {};
    in.read(magic, 4);
    return std::string(magic, 4) == "WCDB" ? settings.cataloguePassword : Text();
}

// Always true, so that callers can write `!Open(...) && Refused(...)`: the message is printed only
// after a failed open, and the condition then holds.
bool Refused(const Text& path, CatalogueError error) {
    PrintError("skinhelper-cli: " + path + ": " + DescribeCatalogueError(error) + "\n");
    return true;
}

// The shortest decimal form that reads back as the same float.
double FloatAsShortest(double value) {
    // The value is a float widened to double, which printed directly would show digits the field
    // never held: 0.1 would come out as 0.10000000149011612.
    const float f = static_cast<float>(value);
    if (!std::isfinite(f)) return value;
    char buffer[32];
    // Nine significant digits identify any float, so the loop ends with a usable text in the
    // buffer. 0.1 passes at six digits; 16777216 needs eight, because 1.67772e+07 and 1.677722e+07
    // read back as other floats.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buffer, nullptr) == f) break;
    }
    return std::strtod(buffer, nullptr);
}

// The mark decides which member of the value is meaningful; the others hold their defaults.
json ValueJson(const FieldValue& value) {
    switch (value.kind) {
        case ValueKind::Text:
            return Utf8(value.text);
        case ValueKind::Logical:
            return value.integer != 0;
        case ValueKind::Float:
            return FloatAsShortest(value.real);
        case ValueKind::Double:
        case ValueKind::DateTime:
            return value.real;
        // Byte sets have no JSON form here and show as null, the same as a value without a kind.
        case ValueKind::None:
        case ValueKind::ByteSet:
            return nullptr;
        // The integer kinds and routine addresses, which all live in `integer`.
        default:
            return value.integer;
    }
}

// RunCatalogue has checked that there are exactly three positionals, so index 2 exists.
int Dump(const CommandLine& line, const Settings& settings) {
    const Text& path = line.positionals[2];
    CatalogueFile file;
    if (!file.Open(path, PasswordFor(line, settings, path), CatalogueAccess::ReadOnly) && Refused(path, file.LastError()))
        return 1;
    json fields = json::array();
    for (const CatalogueField& field : file.Fields())
        fields.push_back({{"name", Utf8(field.name)},
                          {"kind", static_cast<int>(field.kind)},
                          {"offset", field.offset},
                          {"width", FieldWidth(field.kind, field.width)}});
    const std::int32_t count = file.RecordCount();
    json records = json::array();
    // Records and fields both count from 1, as GoTo and ReadField expect.
    for (std::int32_t r = 1; r <= count; ++r) {
        file.GoTo(r);
        json record = json::array();
        for (std::size_t f = 1; f <= file.Fields().size(); ++f)
            record.push_back(ValueJson(file.ReadField(static_cast<int>(f))));
        records.push_back(record);
    }
    // The ordered json type keeps the members in the order written here.
    PrintJson(json{{"magic", file.IsEnciphered() ? "WCDB" : "WEDB"},
                   {"version", file.Version()},
                   {"recordCount", count},
                   {"recordSize", file.RecordSize()},
                   {"fields", fields},
                   {"records", records}});
    return 0;
}

// A JSON value as a value of the field's kind; false when it cannot be one.
bool ValueFromJson(FieldKind kind, const json& value, FieldValue& out) {
    // `out` stays as the caller made it, a value of kind None.
    if (value.is_null()) return true;  // zero bytes
    const ValueKind mark = ValueKindOf(kind);
    // Text and logical come first because they accept only certain JSON types; the number branches
    // below serve the remaining kinds.
    if (kind == FieldKind::Text) {
        if (!value.is_string()) return false;
        out = FieldValue::OfText(platform::Utf8ToCp936(value.get<std::string>()));
    } else if (kind == FieldKind::Logical) {
        if (!value.is_boolean() && !value.is_number()) return false;
        // Any nonzero number is true: 2 and 0.5 give true, 0 gives false.
        out = FieldValue::OfLogical(value.is_boolean() ? value.get<bool>() : value.get<double>() != 0);
    } else if (value.is_number_integer()) {
        // For a numeric field the value is marked as Long, the widest integer, and is left for the
        // encoding to convert to the field's kind. Other kinds keep their own mark, and as both
        // `integer` and `real` are filled, a date-time written as 45000 finds its value in `real`.
        out = FieldValue::OfKind(IsNumericKind(kind) ? ValueKind::Long : mark, value.get<std::int64_t>(),
                                 static_cast<double>(value.get<std::int64_t>()));
    } else if (value.is_number()) {
        // Reached only by numbers with a fraction or exponent, since whole ones were taken above;
        // 2.5 for an Integer field travels as a Double.
        out = FieldValue::OfKind(IsNumericKind(kind) ? ValueKind::Double : mark, static_cast<std::int64_t>(0),
                                 value.get<double>());
    } else {
        return false;
    }
    return true;
}

// Turns a JSON description into a catalogue in three stages: parse and check, collect the fields
// and then the records in `d`, and build the image in memory. The output path is touched only
// after the whole image is built, so a faulty description leaves an existing file as it was.
int Make(const CommandLine& line) {
    if (line.positionals.size() != 4) {
        PrintUsageText(stderr, kUsage);
        return 2;
    }
    const Bytes source = ReadWholeFile(line.positionals[2]);
    // With exceptions switched off, malformed JSON gives a discarded value, which the is_object
    // test below turns into a message.
    const json description = json::parse(source.begin(), source.end(), nullptr, false);
    CatalogueDescription d;
    // Returns the exit status, so every failure can be written `return fail(...)`. `why` is UTF-8
    // and is converted, while the path is already a program text.
    const auto fail = [&](const std::string& why) {
        PrintError("skinhelper-cli: " + line.positionals[2] + ": " + platform::Utf8ToCp936(why) + "\n");
        return 1;
    };
    // The contains test must precede the indexing: on a const object, operator[] requires the key
    // to exist.
    if (!description.is_object() || !description.contains("fields") || !description["fields"].is_array())
        return fail("not a catalogue description (an object with \"fields\" and \"records\")");
    // A missing "kind" or a member of the wrong type throws from the json library; the handler
    // reports it like any other fault in the description.
    try {
        d.version = description.value("version", CatalogueFile::kMaxVersion);
        for (const json& f : description["fields"]) {
            const int kind = f.at("kind").get<int>();
            // Checked before the cast to FieldKind below; byte sets (11) and long texts (12) are
            // refused.
            if (kind < 1 || kind > 10) return fail("field kind " + std::to_string(kind) + " is not supported");
            CatalogueField field;
            field.name = platform::Utf8ToCp936(f.value("name", std::string()));
            field.kind = static_cast<FieldKind>(kind);
            field.offset = f.value("offset", -1);
            field.width = f.value("width", field.kind == FieldKind::Text ? 1 : 0);
            d.fields.push_back(field);
        }
        for (const json& r : description.value("records", json::array())) {
            // Starts with one empty value per field, so a record shorter than the field list
            // leaves its last fields empty, and extra values are ignored. ValueFromJson works by
            // field position, which is why all fields are collected first.
            std::vector<FieldValue> record(d.fields.size());
            for (std::size_t i = 0; i < d.fields.size() && i < r.size(); ++i)
                if (!ValueFromJson(d.fields[i].kind, r[i], record[i]))
                    return fail("record " + std::to_string(d.records.size() + 1) + ", field " + std::to_string(i + 1) +
                                ": " + r[i].dump() + " does not fit the field");
            // Added only once complete, so in the message above size() + 1 is the number of the
            // record being read.
            d.records.push_back(record);
        }
    } catch (const json::exception& error) {
        return fail(error.what());
    }
    const Bytes image = BuildCatalogue(d, line.Option("password"));
    // An empty image is how a failed build shows itself.
    if (image.empty()) return fail("a value does not fit its field");
    if (!WriteCatalogueFile(line.positionals[3], image)) {
        PrintError("skinhelper-cli: cannot write " + line.positionals[3] + "\n");
        return 1;
    }
    PrintOut(line.positionals[3] + ": " + std::to_string(d.records.size()) + " records, " +
             (line.Option("password").empty() ? "plain" : "enciphered") + "\n");
    return 0;
}

// Describes the cursor's current record and does not move it, so the caller chooses the record.
json HeroJson(HeroCursor& c) {
    json skins = json::array();
    // Already limited to five, which keeps the three field numbers computed below inside their own
    // blocks.
    const int count = c.ReadSkinCount();
    for (int k = 1; k <= count; ++k)
        skins.push_back({{"link", Utf8(c.ReadText(HeroRecord::SkinLink(k)))},
                         {"preview", Utf8(c.ReadText(HeroRecord::SkinPreview(k)))},
                         {"thumbnail", Utf8(c.ReadText(HeroRecord::SkinThumbnail(k)))}});
    json categories = json::array();
    for (int i = 0; i < HeroRecord::categoryCount; ++i)
        if (IsCategoryFlagValue(c.ReadNumber(HeroRecord::firstCategoryFlag + i)))
            categories.push_back(HeroCategoryNames[i]);
    // The added 1e-7 matches the tolerance of IsAppliedSkinValue: 0.9999999 passes that test and
    // must floor to 1, not 0. Anything that fails the test is shown as 0.
    const double applied = c.ReadNumber(HeroRecord::appliedSkin);
    return {{"record", c.CurrentRecordNumber()},
            {"name", Utf8(c.ReadText(HeroRecord::heroName))},
            {"iconKey", Utf8(c.ReadText(HeroRecord::iconKey))},
            {"skinCount", count},
            {"skins", skins},
            {"appliedSkin", IsAppliedSkinValue(applied) ? static_cast<int>(std::floor(applied + 1e-7)) : 0},
            {"categories", categories}};
}

int Heroes(const CommandLine& line, const Settings& settings) {
    const Text& path = line.positionals[2];
    HeroDatabase database;
    if (!database.Open(path, PasswordFor(line, settings, path), CatalogueAccess::ReadOnly) && Refused(path, database.LastError()))
        return 1;
    const json heroes = database.Use([](HeroCursor& c) {
        json list = json::array();
        // Walks the file's real record count, not the fixed HeroRecordCount, so every hero in a
        // longer or shorter catalogue is shown once.
        const int count = c.RecordCount();
        for (int r = 1; r <= count && c.GoTo(r); ++r) list.push_back(HeroJson(c));
        return list;
    });
    // Called after the walk as a use of its own; it moves to record 1 itself, so where the walk
    // left the cursor does not matter.
    const std::vector<Text> ads = database.LoadAdBlock();
    json textLinks = json::array();
    json banners = json::array();
    // Turns a field number into an index: AdText(1) is field 35 and index 0, AdBannerPicture(4) is
    // field 58 and index 23.
    const auto ad = [&ads](int field) { return Utf8(ads[static_cast<std::size_t>(field - HeroRecord::firstAdField)]); };
    // Fields 35 to 58 make 24 texts. When record 1 cannot be reached the list is empty, and
    // indexing it would run past its end; both arrays then stay empty.
    if (ads.size() == 24) {
        for (int n = 1; n <= 8; ++n)
            textLinks.push_back({{"text", ad(HeroRecord::AdText(n))}, {"address", ad(HeroRecord::AdTextAddress(n))}});
        for (int n = 1; n <= 4; ++n)
            banners.push_back(
                {{"address", ad(HeroRecord::AdBannerAddress(n))}, {"picture", ad(HeroRecord::AdBannerPicture(n))}});
    }
    PrintJson(json{{"heroes", heroes}, {"advertisements", {{"textLinks", textLinks}, {"banners", banners}}}});
    return 0;
}

}  // namespace

// Picks the action from the second positional. Make checks its own argument count, while dump and
// heroes are checked here; anything else prints the usage and gives 2, against 1 for a file that
// fails.
int RunCatalogue(const CommandLine& line, const Settings& settings) {
    const Text action = line.positionals.size() > 1 ? line.positionals[1] : Text();
    if (action == "make") return Make(line);
    if ((action == "dump" || action == "heroes") && line.positionals.size() == 3)
        return action == "dump" ? Dump(line, settings) : Heroes(line, settings);
    PrintUsageText(stderr, kUsage);
    return 2;
}
