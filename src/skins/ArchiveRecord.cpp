#include "skins/ArchiveRecord.h"

#include <cstdio>
#include <set>
#include <system_error>

#include "net/DownloadProtocol.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "skins/ArchiveList.h"

namespace {

const char kVersionLine[] = "skinhelper archive record 2";
const char kFirstVersionLine[] = "skinhelper archive record 1";
// Far more than the entries of every skin ever saved: a larger file is not ours.
constexpr std::size_t kRecordLimit = 1 << 20;

// Fields are separated by tabs; '%' and control bytes are written as %XX so
// that no share address can break a line or a field.
Text Escape(const Text& field) {
    Text out;
    for (const char c : field) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unescape(const Text& field, Text& out) {
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        if (i + 2 >= field.size()) return false;
        const int high = HexDigit(field[i + 1]);
        const int low = HexDigit(field[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;  // a text never holds a zero byte
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool ParseSize(const Text& field, std::int64_t& size) {
    if (field.empty() || field.size() > 18) return false;
    size = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + (c - '0');
    }
    return true;
}

// The tab-separated fields of a line, empty ones included.
std::vector<Text> Fields(const Text& line) {
    std::vector<Text> fields(1);
    for (const char c : line) {
        if (c == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

bool ParseSkinNumber(const Text& field, int& skin) {
    std::int64_t value = 0;
    if (!ParseSize(field, value) || value > 99) return false;
    skin = static_cast<int>(value);
    return true;
}

bool ParseLine(const std::vector<Text>& fields, bool firstVersion, ArchiveRecord& record) {
    std::vector<Text> values(fields.size());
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
    if (!firstVersion && fields[0] == "skin" && fields.size() == 6 && ParseSkinNumber(fields[1], line.skin) &&
        ParseSize(fields[2], line.size) && values[3].empty() == (line.skin == 0) && IsListedFileName(values[4])) {
        line.hero = values[3];
        line.archive = values[4];
        line.share = values[5];
        record.listed.push_back(line);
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
    return lower.compare(0, 14, "clientzips.txt") == 0 || protectedNames.count(lower) != 0;
}

bool Owns(const ArchiveRecord& record, const Text& archiveName, const Text& share) {
    if (archiveName.empty() || share.empty()) return false;
    for (const RecordedArchive& archive : record.archives)
        if (SameName(archive.name, archiveName) && archive.share == share) return true;
    return false;
}

}  // namespace

Text ArchiveRecordPath(const Text& gameDirectory) {
    return gameDirectory + "\\Game\\ClientZips.txt.skinhelper";
}

Text FormatArchiveRecord(const ArchiveRecord& record) {
    Text text = Text(kVersionLine) + "\r\n";
    for (const ListedSkin& line : record.listed) {
        text += "skin\t" + std::to_string(line.skin) + "\t" + std::to_string(line.size) + "\t" + Escape(line.hero) +
                "\t" + Escape(line.archive) + "\t" + Escape(line.share) + "\r\n";
    }
    for (const RecordedArchive& archive : record.archives)
        text += "archive\t" + std::to_string(archive.size) + "\t" + Escape(archive.name) + "\t" +
                Escape(archive.share) + "\r\n";
    return text;
}

bool ParseArchiveRecord(const Text& content, ArchiveRecord& record) {
    record = ArchiveRecord();
    std::vector<Text> lines = SplitText(content, "\r\n");
    if (lines.empty() || (lines[0] != kVersionLine && lines[0] != kFirstVersionLine)) return false;
    const bool firstVersion = lines[0] == kFirstVersionLine;
    if (lines.back().empty()) lines.pop_back();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!ParseLine(Fields(lines[i]), firstVersion, record)) {
            record = ArchiveRecord();
            return false;
        }
    }
    return true;
}

bool ReadArchiveRecord(const Text& gameDirectory, ArchiveRecord& record) {
    record = ArchiveRecord();
    Text content;
    if (platform::ReadFileUpTo(ArchiveRecordPath(gameDirectory), kRecordLimit, content) != platform::ReadResult::Read ||
        !ParseArchiveRecord(content, record))
        return false;
    // An archive that is gone, or was replaced by a file of another size, is
    // no longer the one the tool saved.
    std::vector<RecordedArchive> present;
    for (const RecordedArchive& archive : record.archives)
        if (platform::RegularFileSize(ArchivePathIn(gameDirectory, archive.name)) == archive.size)
            present.push_back(archive);
    record.archives = present;
    return true;
}

bool RecordOwnsArchive(const Text& gameDirectory, const Text& archiveName, const Text& share) {
    ArchiveRecord record;
    return ReadArchiveRecord(gameDirectory, record) && Owns(record, archiveName, share);
}

Text ArchiveSaveName(const Text& gameDirectory, const Text& archiveName, const Text& share) {
    if (!IsListedFileName(archiveName)) return Text();
    ArchiveRecord record;
    ReadArchiveRecord(gameDirectory, record);
    const std::set<Text> protectedNames = ProtectedNames(gameDirectory);
    for (int n = 0; n <= 99; ++n) {
        const Text name = n == 0 ? archiveName : CounterName(archiveName, n);
        if (IsProtectedName(protectedNames, name)) continue;
        if (Owns(record, name, share)) return name;
        if (!platform::PathExists(ArchivePathIn(gameDirectory, name))) return name;
    }
    return Text();
}
