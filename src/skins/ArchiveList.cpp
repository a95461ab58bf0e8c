#include "skins/ArchiveList.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/Log.h"
#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "skins/ArchiveRecord.h"

namespace {

const char* const kDefaultArchives[] = {
    "Aatrox.zip",
    "Azir.zip",
    "CharacterAnimations.zip",
    "CharacterAnimations1.zip",
    "CharacterAnimations2.zip",
    "CharacterAnimations3.zip",
    "CharacterAnimations4.zip",
    "Characters.zip",
    "CharacterSkins.zip",
    "CharacterSkins1.zip",
    "CharacterTextures.zip",
    "CharacterTextures1.zip",
    "CharacterTextures2.zip",
    "CharacterTextures3.zip",
    "CharacterTextures4.zip",
    "CharacterTextures5.zip",
    "CharacterTextures6.zip",
    "CharacterTextures7.zip",
    "CharacterTextures8.zip",
    "CharacterTextures9.zip",
    "Datas.zip",
    "Datas1.zip",
    "Datas2.zip",
    "Datas3.zip",
    "Jinx.zip",
    "Loading.zip",
    "Lucian.zip",
    "Particles.zip",
    "ParticleTextrues.zip",
    "ParticleTextrues1.zip",
    "ParticleTextrues2.zip",
    "ParticleTextrues3.zip",
    "ParticleTextrues4.zip",
    "Yasuo.zip",
};

// How long a writer waits for another (the window, the CLI, a second copy)
// before it reports that the list could not be written.
constexpr int kLockWaitMs = 5000;

bool SameName(const Text& a, const Text& b) {
    return ToLowerAscii(a) == ToLowerAscii(b);
}

bool Names(const std::vector<Text>& names, const Text& name) {
    for (const Text& other : names)
        if (SameName(other, name)) return true;
    return false;
}

// The list's lines, each with its line end (the last may have none).
std::vector<Text> RawLines(const Text& list) {
    std::vector<Text> lines;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = list.find('\n', start);
        const std::size_t next = end == Text::npos ? list.size() : end + 1;
        lines.push_back(list.substr(start, next - start));
        start = next;
    }
    return lines;
}

Text WithoutLineEnd(Text line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Removes the lines of `hero` (of its archive `archive`, when given).
void RemoveHero(std::vector<ListedSkin>& skins, const Text& hero, const Text& archive = Text()) {
    skins.erase(std::remove_if(skins.begin(), skins.end(),
                               [&](const ListedSkin& skin) {
                                   return skin.hero == hero && (archive.empty() || skin.archive == archive);
                               }),
                skins.end());
}

// The record's note that `skin`'s archive was saved from its share, with the
// size the file has on disk: only when that is the size the caller fetched
// (skin.size, when given). skin.size becomes the size on disk.
void NoteArchive(ArchiveRecord& record, const Text& gameDirectory, ListedSkin& skin) {
    const std::int64_t onDisk = platform::RegularFileSize(gameDirectory + "\\Game\\" + skin.archive);
    const std::int64_t expected = skin.size;
    skin.size = std::max<std::int64_t>(0, onDisk);
    if (skin.share.empty()) return;
    std::vector<RecordedArchive> others;
    for (const RecordedArchive& archive : record.archives)
        if (!SameName(archive.name, skin.archive)) others.push_back(archive);
    record.archives = others;
    if (onDisk >= 0 && (expected <= 0 || expected == onDisk))
        record.archives.push_back({skin.archive, onDisk, skin.share});
}

}  // namespace

const Text& DefaultArchiveList() {
    static const Text list = [] {
        Text text;
        for (const char* name : kDefaultArchives) {
            if (!text.empty()) text += "\r\n";
            text += name;
        }
        return text;
    }();
    return list;
}

Text ComposeArchiveList(const Text& base, const std::vector<ListedSkin>& skins) {
    Text list = base;
    std::vector<Text> names = ArchiveListNames(base);
    for (const ListedSkin& skin : skins) {
        if (Names(names, skin.archive)) continue;
        names.push_back(skin.archive);
        if (!list.empty() && list.back() != '\n') list += "\r\n";
        list += skin.archive;
    }
    return list;
}

bool IsListedFileName(const Text& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t i = 0; i < name.size();) {
        // '/', ':' and control bytes are never the second byte of a
        // double-byte character; a backslash can be, and counts only where a
        // character starts.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const int width = CharWidthAt(name, i);
        if (c == '\\') return false;
        for (int k = 0; k < width; ++k) {
            const unsigned char b = static_cast<unsigned char>(name[i + static_cast<std::size_t>(k)]);
            if (b < 0x20 || b == 0x7F || b == '/' || b == ':') return false;
        }
        i += static_cast<std::size_t>(width);
    }
    return true;
}

std::vector<Text> ArchiveListNames(const Text& list) {
    std::vector<Text> names;
    for (Text line : SplitText(list, "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

bool IsTextArchiveList(const Text& content) {
    if (content.size() > kTextListLimit || content.find('\0') != Text::npos) return false;
    const std::vector<Text> names = ArchiveListNames(content);
    if (names.empty()) return false;
    for (const Text& name : names)
        if (!IsListedFileName(name)) return false;
    return true;
}

Text ArchiveListPath(const Text& gameDirectory) {
    return gameDirectory + "\\Game\\ClientZips.txt";
}
Text ArchiveListBackupPath(const Text& gameDirectory) {
    return gameDirectory + "\\Game\\ClientZips.txt.bak";
}
Text ArchiveListLockPath(const Text& gameDirectory) {
    return gameDirectory + "\\Game\\ClientZips.txt.lock";
}

ArchiveListState ReconcileArchiveList(const ArchiveListFiles& files) {
    const Text& known = files.hasBackup ? files.backup : DefaultArchiveList();
    ArchiveListState state;
    state.base = known;
    if (!files.hasList || !IsTextArchiveList(files.list)) return state;

    // The tool's lines, and the rest of the list as it stands.
    const std::vector<Text> knownNames = ArchiveListNames(known);
    const std::vector<Text> raw = RawLines(files.list);
    std::vector<bool> taken(files.record.listed.size(), false);
    Text rest;
    bool removed = false;
    for (std::size_t n = 0; n < raw.size(); ++n) {
        const Text name = WithoutLineEnd(raw[n]);
        bool tools = false;
        if (files.hasRecord && !name.empty() && !Names(knownNames, name)) {
            for (std::size_t i = 0; i < files.record.listed.size(); ++i) {
                if (taken[i] || files.record.listed[i].archive != name) continue;
                taken[i] = true;
                tools = true;
                state.skins.push_back(files.record.listed[i]);
                state.lines.push_back(static_cast<int>(n) + 1);
            }
        }
        if (tools) {
            removed = true;
        } else {
            rest += raw[n];
        }
    }
    // A line end that joined a removed last line is not the base's.
    if (removed && files.list.back() != '\n') rest = WithoutLineEnd(rest);

    if (ComposeArchiveList(known, state.skins) == files.list || rest == known) return state;
    if (!IsTextArchiveList(rest)) return state;  // nothing but skins: the known base stands
    state.base = rest;
    state.newBase = true;
    return state;
}

bool ReadArchiveListFiles(const Text& gameDirectory, ArchiveListFiles& files) {
    files = ArchiveListFiles();
    const platform::ReadResult listRead =
        platform::ReadFileUpTo(ArchiveListPath(gameDirectory), kTextListLimit, files.list);
    // A list that cannot be read may be the game's: never write over it blind.
    if (listRead == platform::ReadResult::Failed) return false;
    files.hasList = listRead == platform::ReadResult::Read;
    if (!files.hasList) files.list.clear();
    files.hasBackup = platform::ReadFileUpTo(ArchiveListBackupPath(gameDirectory), kTextListLimit, files.backup) ==
                          platform::ReadResult::Read &&
                      IsTextArchiveList(files.backup);
    if (!files.hasBackup) files.backup.clear();
    files.hasRecord = ReadArchiveRecord(gameDirectory, files.record);
    return true;
}

bool ReadArchiveListState(const Text& gameDirectory, ArchiveListState& state) {
    ArchiveListFiles files;
    if (!ReadArchiveListFiles(gameDirectory, files)) {
        state = ArchiveListState();
        return false;
    }
    state = ReconcileArchiveList(files);
    return true;
}

ListChange ApplyListChange(const Text& hero, int skin, const Text& archive, const Text& share) {
    ListChange change;
    change.kind = ListChange::Kind::Apply;
    change.skin.hero = hero;
    change.skin.skin = skin;
    change.skin.archive = archive;
    change.skin.share = share;
    return change;
}

ListChange RestoreListChange(const Text& hero) {
    ListChange change;
    change.kind = ListChange::Kind::Restore;
    change.skin.hero = hero;
    return change;
}

ListChange ClearListChange() {
    return ListChange();
}

namespace {

const char* ChangeName(const ListChange& change) {
    switch (change.kind) {
        case ListChange::Kind::Apply:
            return "apply";
        case ListChange::Kind::Restore:
            return "restore";
        case ListChange::Kind::Clear:
            break;
    }
    return "clear";
}

// The list write's outcome, logged: what it wrote, or which step failed
// with the system's error.
ListWrite Logged(const Text& gameDirectory, const ListChange& change, ListWrite result, const char* failedStep) {
    Text line = Text(ChangeName(change)) + (change.skin.hero.empty() ? Text() : " " + change.skin.hero) + " in " +
                ArchiveListPath(gameDirectory) + ": ";
    if (result.written) {
        line += "written, " + std::to_string(result.state.skins.size()) + " skin lines after the " +
                (result.state.base == DefaultArchiveList() ? "default list" : "game's own list");
    } else {
        line += Text("not written (") + failedStep + ")";
        if (const unsigned long error = platform::LastSystemError()) line += ", system error " + std::to_string(error);
    }
    Log("list", line);
    return result;
}

}  // namespace

ListWrite WriteArchiveList(const Text& gameDirectory, const ListChange& change) {
    ListWrite result;
    const auto failed = [&](const char* step, const char* reason) {
        result.reason = Gbk(reason);
        return Logged(gameDirectory, change, result, step);
    };
    const bool apply = change.kind == ListChange::Kind::Apply;
    if (apply && (!IsListedFileName(change.skin.archive) || change.skin.hero.empty() || change.skin.skin < 1))
        return failed("not a listed name", "文件名无效");
    if (change.kind == ListChange::Kind::Restore && change.skin.hero.empty()) return failed("no hero", "没有英雄");
    if (!platform::IsFolder(gameDirectory + "\\Game"))
        return failed("no Game folder", "找不到 Game 文件夹");
    platform::FileLock lock;
    if (!lock.Acquire(ArchiveListLockPath(gameDirectory), kLockWaitMs))
        return failed("locked", "配置文件正被其他程序使用");

    ArchiveListFiles files;
    if (!ReadArchiveListFiles(gameDirectory, files)) return failed("cannot read", "无法读取配置文件");
    const ArchiveListState found = ReconcileArchiveList(files);
    result.state = found;
    const Text backupPath = ArchiveListBackupPath(gameDirectory);
    const Text recordPath = ArchiveRecordPath(gameDirectory);

    // The game's own list must survive our rewrite before anything changes.
    if (found.newBase && found.base == DefaultArchiveList()) {
        if (platform::PathExists(backupPath) && !platform::RemoveFileIfPresent(backupPath))
            return failed("backup", "无法写入配置文件的备份");
    } else if (found.newBase && (!files.hasBackup || files.backup != found.base)) {
        if (!platform::ReplaceFileContent(backupPath, found.base)) return failed("backup", "无法写入配置文件的备份");
    }

    // The lines afterwards, and the record of both lists meanwhile.
    // Lines an older version noted belong to no hero: the next list drops them.
    std::vector<ListedSkin> next;
    for (const ListedSkin& skin : found.skins)
        if (!skin.hero.empty()) next.push_back(skin);
    ArchiveRecord record = files.record;
    record.listed = found.skins;
    if (change.kind == ListChange::Kind::Clear) next.clear();
    if (change.kind != ListChange::Kind::Clear) RemoveHero(next, change.skin.hero);
    if (apply) {
        ListedSkin skin = change.skin;
        NoteArchive(record, gameDirectory, skin);
        next.push_back(skin);
        // The hero's old line stays in the record until the list is written,
        // unless it is this very line.
        RemoveHero(record.listed, skin.hero, skin.archive);
        record.listed.push_back(skin);
    }
    const Text recordBefore = files.hasRecord ? FormatArchiveRecord(files.record) : Text();
    if (FormatArchiveRecord(record) != recordBefore &&
        !platform::ReplaceFileContent(recordPath, FormatArchiveRecord(record)))
        return failed("record", "无法写入配置记录");

    const Text content = ComposeArchiveList(found.base, next);
    if ((!files.hasList || content != files.list) &&
        !platform::ReplaceFileContent(ArchiveListPath(gameDirectory), content))
        return failed("list", "无法写入配置文件");

    ArchiveRecord after = record;
    after.listed = next;
    // A failure here only leaves lines the next read drops.
    if (FormatArchiveRecord(after) != FormatArchiveRecord(record))
        platform::ReplaceFileContent(recordPath, FormatArchiveRecord(after));

    ArchiveListFiles written;
    written.hasList = true;
    written.list = content;
    written.hasBackup = found.base != DefaultArchiveList();
    written.backup = written.hasBackup ? found.base : Text();
    written.hasRecord = true;
    written.record = after;
    result.state = ReconcileArchiveList(written);
    result.written = true;
    return Logged(gameDirectory, change, result, "");
}
