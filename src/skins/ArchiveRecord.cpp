/*
 * Turns the record kept beside the archive list into bytes and back, and uses it to decide under
 * which name a share may be saved into Game. FormatArchiveRecord does the writing side. Reading
 * runs from ReadArchiveRecordFile to ParseArchiveRecord, which cuts the bytes into lines and
 * tab-separated fields and hands each line to ParseLine. ArchiveSaveName and RecordOwnsArchive
 * read the record from disk again on every call, so no state is held between them.
 */
#include "skins/ArchiveRecord.h"

#include <zlib.h>

#include <set>
#include <string>
#include <system_error>

#include "net/DownloadProtocol.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "skins/ArchiveList.h"

namespace {

// These three change together: the line is the prefix followed by kVersion. If the line said 4
// while kVersion stayed 3, the tool would take its own record for a newer one.
const char kVersionLine[] = "skinhelper archive record 3";
const char kVersionPrefix[] = "skinhelper archive record ";
constexpr int kVersion = 3;

// 0x80 and 0xFF lie outside the range, so Escape writes them as %80 and %FF.
bool IsLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}
// A trail byte may equal an ASCII character (0x5C is a backslash), but never '%', tab, CR or LF,
// which lie below 0x40. That is why Unescape and SplitBytes may scan byte by byte.
bool IsTrailByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// Writes two upper-case digits, the only form HexDigit accepts: 0xB0 gives 11 and 0, so "%B0".
void AppendCode(Text& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

// Only printable ASCII and whole code-page-936 pairs stay as they are: a
// field never ends in a lead byte, and never holds a tab or a line end.
Text Escape(const Text& field) {
    Text out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(field[i]);
        // Pairs are tested first, since their bytes would be coded one by one below. A lead byte
        // with no trail byte after it falls through: "A" and 0x81 at the end of a field become
        // "A%81".
        if (IsLeadByte(byte) && i + 1 < field.size() && IsTrailByte(static_cast<unsigned char>(field[i + 1]))) {
            out += field[i];
            out += field[++i];
        } else if (byte <= 0x20 || byte >= 0x7F || byte == '%') {
            // Coding '%' itself keeps the text reversible: "50%41" is written as "50%2541" and
            // reads back as "50%41", not as "50A".
            AppendCode(out, byte);
        } else {
            out += field[i];
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// On false, `out` holds what was decoded up to the fault and must not be used.
bool Unescape(const Text& field, Text& out) {
    out.clear();
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Both digits must be there: in "ab%4" the '%' is at 2 and 2 + 2 reaches the size 4, so it
        // is refused.
        if (i + 2 >= field.size()) return false;
        const int high = HexDigit(field[i + 1]);
        const int low = HexDigit(field[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;  // a text never holds a zero byte
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// The pieces of `text` between `separator` bytes, empty ones included.
std::vector<Text> SplitBytes(const Text& text, const char* separator) {
    // There is always at least one piece, even for an empty text, so callers may read the first
    // one unchecked. "a\t\tb" gives "a", "" and "b".
    std::vector<Text> pieces;
    const std::size_t width = std::char_traits<char>::length(separator);
    std::size_t start = 0;
    for (std::size_t at = text.find(separator, 0, width); at != Text::npos; at = text.find(separator, start, width)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + width;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// A raw control byte never comes from the writer: the line was not written
// by it, and reading on would write the byte back in another form.
bool HoldsControlByte(const Text& line) {
    // Tabs pass because they part the fields. A CR or LF that is not half of a CR LF pair is still
    // inside the line here, and is caught.
    for (const char c : line) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return true;
    }
    return false;
}

// The version of a version line, 0 when it is none.
int VersionOf(const Text& line) {
    const std::size_t prefix = sizeof kVersionPrefix - 1;
    // At most six digits are taken, so the sum below stays under 1000000 and cannot overflow an
    // int. A longer number counts as no version at all.
    if (line.compare(0, prefix, kVersionPrefix) != 0 || line.size() == prefix || line.size() > prefix + 6) return 0;
    int version = 0;
    for (std::size_t i = prefix; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        version = version * 10 + (line[i] - '0');
    }
    return version;
}

bool ParseSize(const Text& field, std::int64_t& size) {
    // Eighteen digits stay below 10^18, which fits in 64 bits. Signs and empty fields are refused,
    // so a size that parsed is never negative.
    if (field.empty() || field.size() > 18) return false;
    size = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + (c - '0');
    }
    return true;
}

bool ParseSkinNumber(const Text& field, int& skin) {
    std::int64_t value = 0;
    if (!ParseSize(field, value) || value > 99) return false;
    skin = static_cast<int>(value);
    return true;
}

// A `skin` or `choice` line: SKIN SIZE HERO ARCHIVE SHARE.
bool ParseSkinLine(const std::vector<Text>& fields, const std::vector<Text>& values, ListedSkin& line) {
    // The count comes first: `values` is as long as `fields`, so indexes 3 to 5 exist only after
    // it. The hero is empty exactly when the skin is 0; one without the other is refused.
    if (fields.size() != 6 || !ParseSkinNumber(fields[1], line.skin) || !ParseSize(fields[2], line.size) ||
        values[3].empty() != (line.skin == 0) || !IsListedFileName(values[4]))
        return false;
    line.hero = values[3];
    line.archive = values[4];
    line.share = values[5];
    return true;
}

// Adds one line to `record`. A line that fits no kind its version knows returns false, and the
// caller then discards the whole record. `listed` belongs to version 1 only, `skin` starts with 2,
// `choice`, `pending` and `next` with 3, and `archive` is read in all of them.
bool ParseLine(const std::vector<Text>& fields, int version, ArchiveRecord& record) {
    const bool firstVersion = version == 1;
    std::vector<Text> values(fields.size());
    // The keyword at 0 is compared as it stands; leaving values[0] empty keeps the indexes of both
    // vectors alike.
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (!Unescape(fields[i], values[i])) return false;
    // The first version noted the one line it added, without its hero.
    if (firstVersion && fields[0] == "listed" && fields.size() == 2 && IsListedFileName(values[1])) {
        ListedSkin line;
        line.archive = values[1];
        record.listed.push_back(line);
        return true;
    }
    ListedSkin line;
    if (!firstVersion && fields[0] == "skin" && ParseSkinLine(fields, values, line)) {
        record.listed.push_back(line);
        return true;
    }
    // A choice names its hero, and one hero has one choice.
    const bool next = fields[0] == "next";
    // A `next` line counts only after the `pending` line, so the order in which
    // FormatArchiveRecord writes them matters. Skin 1 or more also means that the hero is not
    // empty.
    if (version >= 3 && (fields[0] == "choice" || (next && record.pending)) && ParseSkinLine(fields, values, line) &&
        line.skin >= 1) {
        std::vector<ListedSkin>& choices = next ? record.nextChoices : record.choices;
        for (const ListedSkin& earlier : choices)
            if (earlier.hero == line.hero) return false;
        choices.push_back(line);
        return true;
    }
    std::int64_t crc = 0;
    // Only one `pending` line is accepted. The CRC is read as 64 bits and held to 4294967295
    // before the cast, which would otherwise cut a larger number down silently.
    if (version >= 3 && fields[0] == "pending" && fields.size() == 3 && !record.pending &&
        ParseSize(fields[1], record.pendingSize) && ParseSize(fields[2], crc) && crc <= 0xFFFFFFFF) {
        record.pending = true;
        record.pendingCrc = static_cast<std::uint32_t>(crc);
        return true;
    }
    RecordedArchive archive;
    if (fields[0] == "archive" && fields.size() == 4 && ParseSize(fields[1], archive.size) &&
        IsListedFileName(values[2]) && !values[3].empty()) {
        archive.name = values[2];
        archive.share = values[3];
        record.archives.push_back(archive);
        return true;
    }
    return false;
}

Text ArchivePathIn(const Text& gameDirectory, const Text& name) {
    return gameDirectory + "\\Game\\" + name;
}

// Windows ignores case in file names, so "AATROX.ZIP" and "Aatrox.zip" are one file.
bool SameName(const Text& a, const Text& b) {
    return ToLowerAscii(a) == ToLowerAscii(b);
}

void AddNames(std::set<Text>& names, const Text& list) {
    for (const Text& line : ArchiveListNames(list)) names.insert(ToLowerAscii(line));
}

// Names that no share may take, lower-cased: what the game loads or keeps.
// The list's own files (the record, the lock, the temporaries) all begin
// with the list's name and are told apart by IsProtectedName.
std::set<Text> ProtectedNames(const Text& gameDirectory) {
    // The default list is protected even when the list files cannot be read; the backup and the
    // reconciled base add the names of the game's own list.
    std::set<Text> names;
    AddNames(names, DefaultArchiveList());
    ArchiveListFiles files;
    if (ReadArchiveListFiles(gameDirectory, files)) {
        AddNames(names, files.backup);
        AddNames(names, ReconcileArchiveList(files).base);
    }
    return names;
}

bool IsProtectedName(const std::set<Text>& protectedNames, const Text& name) {
    // Windows drops trailing dots and spaces: "Aatrox.zip " opens Aatrox.zip.
    Text lower = ToLowerAscii(name);
    while (!lower.empty() && (lower.back() == '.' || lower.back() == ' ')) lower.pop_back();
    // 14 is the length of "clientzips.txt", so this is a prefix test: "clientzips.txt.skinhelper"
    // is refused as well. The set holds lower-cased names, hence the lookup with `lower`.
    return lower.compare(0, 14, "clientzips.txt") == 0 || protectedNames.count(lower) != 0;
}

// Names are compared without case, shares byte for byte. An empty share owns nothing, so a file of
// unknown origin is not reused.
bool Owns(const ArchiveRecord& record, const Text& archiveName, const Text& share) {
    if (archiveName.empty() || share.empty()) return false;
    for (const RecordedArchive& archive : record.archives)
        if (SameName(archive.name, archiveName) && archive.share == share) return true;
    return false;
}

}  // namespace

// zlib takes the length as uInt, which may be narrower than size_t, so the list goes in pieces of
// at most 2^30 bytes with the CRC carried on. An empty list gives 0.
std::uint32_t ListCrc(const Text& list) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t at = 0; at < list.size();) {
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(list.size() - at, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(list.data() + at), piece);
        at += piece;
    }
    return static_cast<std::uint32_t>(crc);
}

// The name begins with the list's own, which is how IsProtectedName keeps shares away from it.
Text ArchiveRecordPath(const Text& gameDirectory) {
    return gameDirectory + "\\Game\\ClientZips.txt.skinhelper";
}

Text ArchiveRecordBadPath(const Text& gameDirectory) {
    return ArchiveRecordPath(gameDirectory) + ".bad";
}

Text FormatArchiveRecord(const ArchiveRecord& record) {
    Text text = Text(kVersionLine) + "\r\n";
    const auto skinLine = [](const char* kind, const ListedSkin& line) {
        // The inner parentheses make a string first; without them two character pointers would be
        // added, which does not compile.
        return kind + ("\t" + std::to_string(line.skin)) + "\t" + std::to_string(line.size) + "\t" + Escape(line.hero) +
               "\t" + Escape(line.archive) + "\t" + Escape(line.share) + "\r\n";
    };
    for (const ListedSkin& line : record.choices) text += skinLine("choice", line);
    // `pending` must precede its `next` lines, or ParseLine refuses them. With no write pending,
    // nextChoices is not written at all.
    if (record.pending) {
        text += "pending\t" + std::to_string(record.pendingSize) + "\t" + std::to_string(record.pendingCrc) + "\r\n";
        for (const ListedSkin& line : record.nextChoices) text += skinLine("next", line);
    }
    for (const ListedSkin& line : record.listed) text += skinLine("skin", line);
    for (const RecordedArchive& archive : record.archives)
        text += "archive\t" + std::to_string(archive.size) + "\t" + Escape(archive.name) + "\t" +
                Escape(archive.share) + "\r\n";
    return text;
}

RecordStatus ParseArchiveRecord(const Text& content, ArchiveRecord& record, Text* why) {
    record = ArchiveRecord();
    // Clears the record again, so a caller never sees the lines read before the fault.
    const auto damaged = [&](const Text& reason) {
        record = ArchiveRecord();
        if (why) *why = reason;
        return RecordStatus::Damaged;
    };
    std::vector<Text> lines = SplitBytes(content, "\r\n");
    const int version = VersionOf(lines[0]);
    // Tested before the line ends and entries are checked, so a later format that differs there is
    // still reported as Newer, not Damaged.
    if (version > kVersion) {
        if (why) *why = "a record of version " + std::to_string(version);
        return RecordStatus::Newer;
    }
    if (version < 1) return damaged("no version line");
    // Every line ends with CR LF: the piece after the last one is empty.
    if (lines.size() < 2 || !lines.back().empty()) return damaged("the last line has no line end");
    // Without the empty piece, a version line alone leaves nothing to loop over and is a valid,
    // empty record.
    lines.pop_back();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (HoldsControlByte(lines[i])) return damaged("line " + std::to_string(i + 1) + " holds a control byte");
        if (!ParseLine(SplitBytes(lines[i], "\t"), version, record))
            return damaged("line " + std::to_string(i + 1) + " is not understood");
    }
    // Before choices were kept, what the tool listed was what was chosen.
    if (version == 2)
        for (const ListedSkin& line : record.listed) {
            if (line.hero.empty()) continue;
            // A hero's later line is its newer one.
            for (auto at = record.choices.begin(); at != record.choices.end(); ++at)
                if (at->hero == line.hero) {
                    // Erasing and then appending moves the hero to the end: lines for A, B and A
                    // again give the choices B, A. The loop must stop here, since erase
                    // invalidates `at`, and a hero has at most one earlier entry.
                    record.choices.erase(at);
                    break;
                }
            record.choices.push_back(line);
        }
    return RecordStatus::Read;
}

RecordStatus ReadArchiveRecordFile(const Text& gameDirectory, ArchiveRecord& record, Text* why) {
    record = ArchiveRecord();
    Text content;
    switch (platform::ReadFileUpTo(ArchiveRecordPath(gameDirectory), kRecordLimit, content)) {
        case platform::ReadResult::Read:
            break;
        case platform::ReadResult::Missing:
            // A missing file is not damage: the record is empty and `why` is left alone.
            return RecordStatus::Absent;
        case platform::ReadResult::TooLarge:
            if (why) *why = "larger than " + std::to_string(kRecordLimit) + " bytes";
            return RecordStatus::Damaged;
        case platform::ReadResult::Failed:
            if (why) *why = "it cannot be read";
            return RecordStatus::Damaged;
    }
    const RecordStatus status = ParseArchiveRecord(content, record, why);
    if (status != RecordStatus::Read) return status;
    // An archive that is gone, or was replaced by a file of another size, is
    // no longer the one the tool saved.
    std::vector<RecordedArchive> present;
    for (const RecordedArchive& archive : record.archives)
        if (platform::RegularFileSize(ArchivePathIn(gameDirectory, archive.name)) == archive.size)
            present.push_back(archive);
    // Only the copy in memory is trimmed; the file is not rewritten, and `choices` and `listed`
    // are kept even if their archive is gone.
    record.archives = present;
    return RecordStatus::Read;
}

// False for an absent, damaged or newer record alike, and `record` is then empty.
bool ReadArchiveRecord(const Text& gameDirectory, ArchiveRecord& record) {
    return ReadArchiveRecordFile(gameDirectory, record) == RecordStatus::Read;
}

// The size needs no test here, because reading has already dropped archives whose file differs.
bool RecordOwnsArchive(const Text& gameDirectory, const Text& archiveName, const Text& share) {
    ArchiveRecord record;
    return ReadArchiveRecord(gameDirectory, record) && Owns(record, archiveName, share);
}

Text ArchiveSaveName(const Text& gameDirectory, const Text& archiveName, const Text& share) {
    if (!IsListedFileName(archiveName)) return Text();
    ArchiveRecord record;
    // The result is ignored on purpose: without a readable record nothing is owned, so existing
    // files are passed over and only free names are given out.
    ReadArchiveRecord(gameDirectory, record);
    const std::set<Text> protectedNames = ProtectedNames(gameDirectory);
    for (int n = 0; n <= 99; ++n) {
        const Text name = n == 0 ? archiveName : CounterName(archiveName, n);
        // Comes before the ownership test, so a name the game has since taken is not given out
        // even if the record owns it. Example: "a.zip" exists and came from another share, so n =
        // 0 fails both tests below; "a(1).zip" does not exist and is returned at n = 1.
        if (IsProtectedName(protectedNames, name)) continue;
        if (Owns(record, name, share)) return name;
        if (!platform::PathExists(ArchivePathIn(gameDirectory, name))) return name;
    }
    return Text();
}
