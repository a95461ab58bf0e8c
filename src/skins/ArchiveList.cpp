#include "skins/ArchiveList.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/Log.h"
#include "platform/CodePage.h"
#include "platform/FileError.h"
#include "platform/FileLock.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "platform/Process.h"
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

bool SameName(const Text& a, const Text& b) {
    return ToLowerAscii(a) == ToLowerAscii(b);
}

// Names as Windows compares them, for lookups in constant time: a list of
// thousands of lines is read in linear time.
using NameSet = std::unordered_set<Text>;

NameSet NameSetOf(const std::vector<Text>& names) {
    NameSet set;
    set.reserve(names.size());
    for (const Text& name : names) set.insert(ToLowerAscii(name));
    return set;
}

bool Names(const NameSet& names, const Text& name) {
    return names.count(ToLowerAscii(name)) != 0;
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
    NameSet names = NameSetOf(ArchiveListNames(base));
    for (const ListedSkin& skin : skins) {
        if (!names.insert(ToLowerAscii(skin.archive)).second) continue;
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
    // Byte by byte, as RawLines: a lead byte before a line end is no
    // character of the name.
    std::vector<Text> names;
    for (const Text& line : RawLines(list)) {
        Text name = WithoutLineEnd(line);
        if (!name.empty()) names.push_back(std::move(name));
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

namespace {

std::int64_t SizeOnDisk(const ArchiveListFiles& files, const Text& name) {
    const auto found = files.sizes.find(name);
    return found == files.sizes.end() ? -1 : found->second;
}

// Whether the record's `line` may be taken as the tool's: a skin's line
// when its file is the one listed (the recorded size) or gone; a line of no
// hero always, since it only stays while its file is there.
bool Provable(const ArchiveListFiles& files, const ListedSkin& line) {
    if (line.hero.empty()) return true;
    const std::int64_t size = SizeOnDisk(files, line.archive);
    return size < 0 || size == line.size;
}

// The list without its lines numbered in `taken` (1-based, ascending).
Text WithoutLines(const Text& list, const std::vector<Text>& raw, const std::vector<int>& taken) {
    Text rest;
    std::size_t next = 0;
    for (std::size_t n = 0; n < raw.size(); ++n) {
        if (next < taken.size() && taken[next] == static_cast<int>(n) + 1) {
            ++next;
        } else {
            rest += raw[n];
        }
    }
    // A line end that joined a removed last line is not the base's.
    if (!taken.empty() && list.back() != '\n') rest = WithoutLineEnd(rest);
    return rest;
}

// The list's lines, as the record and the files say.
ArchiveListState ReconcileLines(const ArchiveListFiles& files) {
    const Text& known = files.hasBackup ? files.backup : DefaultArchiveList();
    ArchiveListState state;
    state.base = known;
    if (!files.hasList || !IsTextArchiveList(files.list)) return state;

    const NameSet knownNames = NameSetOf(ArchiveListNames(known));
    const std::vector<Text> raw = RawLines(files.list);
    if (files.recordStatus == RecordStatus::Damaged) {
        // Nothing says which lines are the tool's: those the kept base does
        // not name are of unknown owner when the rest is that base, and the
        // backup is never replaced by a list that may hold skins.
        for (std::size_t n = 0; n < raw.size(); ++n) {
            const Text name = WithoutLineEnd(raw[n]);
            if (name.empty() || Names(knownNames, name)) continue;
            ListedSkin unknown;
            unknown.archive = name;
            state.skins.push_back(unknown);
            state.lines.push_back(static_cast<int>(n) + 1);
        }
        if (WithoutLines(files.list, raw, state.lines) != known) {
            state = ArchiveListState();
            state.base = files.list;
        }
        return state;
    }

    // The tool's lines, and the rest of the list as it stands. Each record
    // line is taken by the first list line that names it.
    std::unordered_map<Text, std::vector<std::size_t>> recorded;
    if (files.hasRecord)
        for (std::size_t i = 0; i < files.record.listed.size(); ++i)
            recorded[files.record.listed[i].archive].push_back(i);
    for (std::size_t n = 0; n < raw.size() && !recorded.empty(); ++n) {
        const Text name = WithoutLineEnd(raw[n]);
        if (name.empty() || Names(knownNames, name)) continue;
        const auto found = recorded.find(name);
        if (found == recorded.end()) continue;
        for (const std::size_t i : found->second) {
            if (!Provable(files, files.record.listed[i])) continue;
            state.skins.push_back(files.record.listed[i]);
            state.lines.push_back(static_cast<int>(n) + 1);
        }
        recorded.erase(found);
    }
    std::vector<int> taken = state.lines;
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    const Text rest = WithoutLines(files.list, raw, taken);

    if (ComposeArchiveList(known, state.skins) == files.list || rest == known) return state;
    if (!IsTextArchiveList(rest)) return state;  // nothing but skins: the known base stands
    state.base = rest;
    state.newBase = true;
    return state;
}

// A hero's line that the list holds is its choice, whatever the record's
// choices say: a write cut between the list and the record's last step
// leaves a choice behind its line.
void ChoicesFollowLines(ArchiveListState& state) {
    for (const ListedSkin& line : state.skins) {
        if (line.hero.empty()) continue;
        const auto same = std::find_if(state.choices.begin(), state.choices.end(),
                                       [&line](const ListedSkin& choice) { return choice.hero == line.hero; });
        if (same == state.choices.end())
            state.choices.push_back(line);
        else
            *same = line;
    }
}

}  // namespace

ArchiveListState ReconcileArchiveList(const ArchiveListFiles& files) {
    ArchiveListState state = ReconcileLines(files);
    // A write cut short: its choices once its list is on disk, else those before.
    const ArchiveRecord& record = files.record;
    const bool written = record.pending && files.hasList &&
                         static_cast<std::int64_t>(files.list.size()) == record.pendingSize &&
                         ListCrc(files.list) == record.pendingCrc;
    if (files.hasRecord) state.choices = written ? record.nextChoices : record.choices;
    ChoicesFollowLines(state);
    return state;
}

bool ChoiceListed(const ArchiveListState& state, const ListedSkin& choice) {
    for (const ListedSkin& line : state.skins)
        if (line.hero == choice.hero && line.skin == choice.skin && SameName(line.archive, choice.archive)) return true;
    return false;
}

bool ReadArchiveListFiles(const Text& gameDirectory, ArchiveListFiles& files) {
    files = ArchiveListFiles();
    const platform::ReadResult listRead =
        platform::ReadFileUpTo(ArchiveListPath(gameDirectory), kTextListLimit, files.list);
    // A list that cannot be read may be the game's: never write over it blind.
    if (listRead == platform::ReadResult::Failed) {
        files.readError = platform::LastSystemError();
        return false;
    }
    files.hasList = listRead == platform::ReadResult::Read;
    if (!files.hasList) files.list.clear();
    files.hasBackup = platform::ReadFileUpTo(ArchiveListBackupPath(gameDirectory), kTextListLimit, files.backup) ==
                          platform::ReadResult::Read &&
                      IsTextArchiveList(files.backup);
    if (!files.hasBackup) files.backup.clear();
    files.recordStatus = ReadArchiveRecordFile(gameDirectory, files.record, &files.recordWhy);
    files.hasRecord = files.recordStatus == RecordStatus::Read;
    // The sizes of the lines the record may claim: at most one look per line.
    if (files.hasList && (files.hasRecord || files.recordStatus == RecordStatus::Damaged)) {
        NameSet claimed;
        for (const ListedSkin& line : files.record.listed) claimed.insert(line.archive);
        const NameSet known = NameSetOf(ArchiveListNames(files.hasBackup ? files.backup : DefaultArchiveList()));
        for (const Text& name : ArchiveListNames(files.list)) {
            if (Names(known, name) || files.sizes.count(name) ||
                (files.hasRecord && claimed.count(name) == 0) || !IsListedFileName(name))
                continue;
            files.sizes[name] = platform::RegularFileSize(gameDirectory + "\\Game\\" + name);
        }
    }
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

ListChange ReapplyListChange(std::vector<Text> heroes) {
    ListChange change;
    change.kind = ListChange::Kind::Reapply;
    change.heroes = std::move(heroes);
    return change;
}

namespace {

const char* ChangeName(const ListChange& change) {
    switch (change.kind) {
        case ListChange::Kind::Apply:
            return "apply";
        case ListChange::Kind::Restore:
            return "restore";
        case ListChange::Kind::Reapply:
            return "reapply";
        case ListChange::Kind::Clear:
            break;
    }
    return "clear";
}

// The list write's outcome, logged: what it wrote, or which step failed
// with the system's error.
ListWrite Logged(const Text& gameDirectory, const ListChange& change, ListWrite result, const Text& failedStep,
                 unsigned long error) {
    Text line = Text(ChangeName(change)) + (change.skin.hero.empty() ? Text() : " " + change.skin.hero) + " in " +
                ArchiveListPath(gameDirectory) + ": ";
    if (result.written) {
        line += "written, " + std::to_string(result.state.skins.size()) + " skin lines after the " +
                (result.state.base == DefaultArchiveList() ? "default list" : "game's own list");
    } else {
        line += "not written (" + failedStep + ")";
        if (error) line += ", system error " + std::to_string(error);
    }
    Log("list", line);
    return result;
}

}  // namespace

namespace {

constexpr int kBadRecordsKept = 3;

// The record that does not read goes aside, the newest as .bad: it may be
// all that tells which lines were the tool's. The oldest beyond the kept
// ones goes; none is overwritten.
// `systemError` is the error of the move that failed.
bool MoveRecordAside(const Text& gameDirectory, unsigned long& systemError) {
    const Text bad = ArchiveRecordBadPath(gameDirectory);
    const auto name = [&](int n) { return n == 0 ? bad : bad + "." + std::to_string(n); };
    const auto failed = [&] {
        systemError = platform::LastSystemError();
        return false;
    };
    if (!platform::RemoveFileIfPresent(name(kBadRecordsKept - 1))) return failed();
    for (int n = kBadRecordsKept - 2; n >= 0; --n)
        if (platform::PathExists(name(n)) && !platform::RenameOver(name(n), name(n + 1))) return failed();
    return platform::RenameOver(ArchiveRecordPath(gameDirectory), bad) || failed();
}

// Temporary files beside the list whose writer was ended before it could
// move or remove them (a kill, a power cut). A running writer's are kept:
// its process still exists.
void RemoveOrphanedTemporaries(const Text& gameDirectory) {
    const Text folder = gameDirectory + "\\Game\\";
    const Text targets[] = {"ClientZips.txt", "ClientZips.txt.bak", "ClientZips.txt.skinhelper"};
    std::error_code error;
    std::filesystem::directory_iterator entries(platform::NativePath(folder), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const Text name = platform::PathText(entries->path().filename());
        for (const Text& target : targets) {
            unsigned long process = 0;
            if (!platform::TemporaryNameProcess(name, target, process) || platform::ProcessExists(process)) continue;
            if (platform::RemoveFileIfPresent(folder + name)) Log("list", "removed " + name + ", left by a writer that no longer runs");
        }
    }
}

// The user's reason for a failed step, from the system's error.
const char* StepReason(unsigned long error, const char* otherwise) {
    switch (platform::ClassifyFileError(error)) {
        case platform::FileError::AccessDenied:
            return "没有写入权限";
        case platform::FileError::DiskFull:
            return "磁盘空间不足";
        case platform::FileError::Other:
            break;
    }
    return otherwise;
}

// The record within kRecordLimit: the notes of archives that no line lists
// go first, the oldest first. False when it is too large even without them.
bool FitRecord(ArchiveRecord& record, const std::vector<ListedSkin>& listed) {
    std::size_t size = FormatArchiveRecord(record).size();
    if (size <= kRecordLimit) return true;
    NameSet used;
    for (const ListedSkin& line : record.choices) used.insert(ToLowerAscii(line.archive));
    for (const ListedSkin& line : record.nextChoices) used.insert(ToLowerAscii(line.archive));
    for (const ListedSkin& line : record.listed) used.insert(ToLowerAscii(line.archive));
    for (const ListedSkin& line : listed) used.insert(ToLowerAscii(line.archive));
    std::vector<RecordedArchive> kept;
    for (const RecordedArchive& archive : record.archives) {
        if (size > kRecordLimit && !Names(used, archive.name)) {
            ArchiveRecord one;
            one.archives = {archive};
            size -= FormatArchiveRecord(one).size() - FormatArchiveRecord(ArchiveRecord()).size();
            continue;
        }
        kept.push_back(archive);
    }
    record.archives = kept;
    return size <= kRecordLimit;
}

// The lines of `found` that stay through `change`. A line of no hero goes
// only once its file is gone: nothing shows it is ours.
std::vector<ListedSkin> KeptLines(const ArchiveListState& found, const ArchiveListFiles& files,
                                  const ListChange& change) {
    std::vector<ListedSkin> kept;
    for (const ListedSkin& skin : found.skins) {
        if (!skin.hero.empty()) {
            if (change.kind == ListChange::Kind::Clear || skin.hero == change.skin.hero) continue;
        } else if (SizeOnDisk(files, skin.archive) < 0) {
            continue;
        } else {
            Log("list", "kept " + skin.archive + ": a line of unknown owner whose file is in Game");
        }
        kept.push_back(skin);
    }
    return kept;
}

// The choices after `change`: the hero's (every hero's, for a clear) taken
// off, an applied skin last.
std::vector<ListedSkin> ChoicesAfter(const ArchiveListState& found, const ListChange& change) {
    std::vector<ListedSkin> choices;
    if (change.kind == ListChange::Kind::Clear) return choices;
    for (const ListedSkin& choice : found.choices)
        if (choice.hero != change.skin.hero) choices.push_back(choice);
    return choices;
}

// The files as a write over `files` leaves them: the list `content`, the
// record `after`, and the backup of the kept base.
ArchiveListFiles WrittenFiles(const ArchiveListFiles& files, const ArchiveListState& found, const Text& content,
                              const ArchiveRecord& after) {
    ArchiveListFiles written;
    written.hasList = true;
    written.list = content;
    written.hasBackup = found.newBase ? found.base != DefaultArchiveList() : files.hasBackup;
    written.backup = written.hasBackup ? (found.newBase ? found.base : files.backup) : Text();
    written.hasRecord = true;
    written.recordStatus = RecordStatus::Read;
    written.record = after;
    written.sizes = files.sizes;
    for (const ListedSkin& skin : after.listed) written.sizes[skin.archive] = skin.size;
    return written;
}

}  // namespace

ListWrite WriteArchiveList(const Text& gameDirectory, const ListChange& change, int lockWaitMs) {
    ListWrite result;
    // Each step hands over the system's error of its own failed call; 0
    // for a refusal that made none.
    const auto failedWith = [&](const char* step, const char* reason, unsigned long error) {
        result.reason = Gbk(StepReason(error, reason));
        return Logged(gameDirectory, change, result, step, error);
    };
    unsigned long error = 0;
    const bool apply = change.kind == ListChange::Kind::Apply;
    if (apply && (!IsListedFileName(change.skin.archive) || change.skin.hero.empty() || change.skin.skin < 1))
        return failedWith("not a listed name", "文件名无效", 0);
    if (change.kind == ListChange::Kind::Restore && change.skin.hero.empty()) return failedWith("no hero", "没有英雄", 0);
    if (!platform::IsFolder(gameDirectory + "\\Game"))
        return failedWith("no Game folder", "找不到 Game 文件夹", 0);
    platform::FileLock lock;
    if (!lock.Acquire(ArchiveListLockPath(gameDirectory), lockWaitMs))
        return failedWith("locked", "配置文件正被其他程序使用", platform::LastSystemError());
    RemoveOrphanedTemporaries(gameDirectory);

    ArchiveListFiles files;
    // A read refused (a folder in the list's place answers "access denied"
    // on Windows) is a read failure, whatever the system calls it.
    if (!ReadArchiveListFiles(gameDirectory, files)) {
        result.reason = Gbk("无法读取配置文件");
        return Logged(gameDirectory, change, result, "cannot read", files.readError);
    }
    // A later version's record says what this one cannot read: it is never replaced.
    if (files.recordStatus == RecordStatus::Newer)
        return failedWith(("record: " + files.recordWhy).c_str(), "配置记录来自更新的版本", 0);
    if (files.recordStatus == RecordStatus::Damaged) {
        Log("list", "the record in " + ArchiveRecordPath(gameDirectory) + " does not read (" + files.recordWhy +
                        "): moved aside; lines of the list it may have named are kept");
        if (!MoveRecordAside(gameDirectory, error))
            return failedWith("moving the record aside", "无法移走损坏的配置记录", error);
    }
    const ArchiveListState found = ReconcileArchiveList(files);
    result.state = found;
    const Text backupPath = ArchiveListBackupPath(gameDirectory);
    const Text recordPath = ArchiveRecordPath(gameDirectory);

    // The game's own list must survive our rewrite before anything changes.
    if (found.newBase && found.base == DefaultArchiveList()) {
        if (platform::PathExists(backupPath) && !platform::RemoveFileIfPresent(backupPath))
            return failedWith("backup", "无法写入配置文件的备份", platform::LastSystemError());
    } else if (found.newBase && (!files.hasBackup || files.backup != found.base)) {
        if (!platform::ReplaceFileContent(backupPath, found.base, &error))
            return failedWith("backup", "无法写入配置文件的备份", error);
    }

    // The lines afterwards, and the record of both lists meanwhile.
    std::vector<ListedSkin> next = KeptLines(found, files, change);
    std::vector<ListedSkin> choices = ChoicesAfter(found, change);
    ArchiveRecord record = files.record;
    record.listed = found.skins;
    // Meanwhile the choices before and, for the list it writes, after: a cut
    // reconciles to one or the other with the list it leaves.
    record.choices = found.choices;
    if (apply) {
        ListedSkin skin = change.skin;
        NoteArchive(record, gameDirectory, skin);
        next.push_back(skin);
        choices.push_back(skin);
        // The hero's old line stays in the record until the list is written,
        // unless it is this very line.
        RemoveHero(record.listed, skin.hero, skin.archive);
        record.listed.push_back(skin);
    }
    if (change.kind == ListChange::Kind::Reapply) {
        for (const ListedSkin& choice : found.choices) {
            if (ChoiceListed(found, choice) ||
                std::find(change.heroes.begin(), change.heroes.end(), choice.hero) == change.heroes.end())
                continue;
            // Checked again under the lock: only the archive that was chosen.
            if (platform::RegularFileSize(gameDirectory + "\\Game\\" + choice.archive) != choice.size) continue;
            RemoveHero(next, choice.hero);
            next.push_back(choice);
            record.listed.push_back(choice);
        }
    }
    const Text content = ComposeArchiveList(found.base, next);
    record.pending = true;
    record.pendingSize = static_cast<std::int64_t>(content.size());
    record.pendingCrc = ListCrc(content);
    record.nextChoices = choices;
    // Both records fit before anything is written.
    if (!FitRecord(record, next)) return failedWith("record too large", "配置记录过大", 0);
    ArchiveRecord after = record;
    after.listed = next;
    after.choices = choices;
    after.pending = false;
    after.nextChoices.clear();
    if (!FitRecord(after, next)) return failedWith("record too large", "配置记录过大", 0);
    // A list that stays as it is needs no record of both.
    const bool listChanges = !files.hasList || content != files.list;
    if (!listChanges) record = after;
    const Text recordBefore = files.hasRecord ? FormatArchiveRecord(files.record) : Text();
    if (FormatArchiveRecord(record) != recordBefore &&
        !platform::ReplaceFileContent(recordPath, FormatArchiveRecord(record), &error))
        return failedWith("record", "无法写入配置记录", error);

    if (listChanges && !platform::ReplaceFileContent(ArchiveListPath(gameDirectory), content, &error))
        return failedWith("list", "无法写入配置文件", error);

    // A failure here only leaves lines the next read drops.
    if (FormatArchiveRecord(after) != FormatArchiveRecord(record))
        platform::ReplaceFileContent(recordPath, FormatArchiveRecord(after));

    result.state = ReconcileArchiveList(WrittenFiles(files, found, content, after));
    result.written = true;
    return Logged(gameDirectory, change, result, "", 0);
}
