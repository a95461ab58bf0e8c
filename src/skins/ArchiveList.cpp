#include "skins/ArchiveList.h"

#include <system_error>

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

Text LastLine(const Text& list) {
    return list.substr(list.rfind("\r\n") + 2);
}

// The record as it should be once `archiveName` (empty for clear-all) is
// listed: the archive's origin when a share is given and the file on disk has
// the size the caller expects.
void NoteArchive(ArchiveRecord& record, const Text& gameDirectory, const Text& archiveName, const Text& share,
                 std::int64_t size) {
    if (archiveName.empty()) return;
    record.listed.insert(archiveName);
    if (share.empty()) return;
    std::vector<RecordedArchive> others;
    for (const RecordedArchive& archive : record.archives)
        if (ToLowerAscii(archive.name) != ToLowerAscii(archiveName)) others.push_back(archive);
    record.archives = others;
    const std::int64_t onDisk = platform::RegularFileSize(gameDirectory + "\\Game\\" + archiveName);
    if (onDisk >= 0 && (size < 0 || size == onDisk)) record.archives.push_back({archiveName, onDisk, share});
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

Text ArchiveListContent(const Text& archiveName) {
    return archiveName.empty() ? DefaultArchiveList() : DefaultArchiveList() + "\r\n" + archiveName;
}

bool IsToolArchiveList(const Text& content, const std::set<Text>& listed) {
    const Text& base = DefaultArchiveList();
    if (content == base) return true;
    return content.size() > base.size() + 2 && content.compare(0, base.size() + 2, base + "\r\n") == 0 &&
           listed.count(content.substr(base.size() + 2)) != 0;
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

// The steps are ordered so that a cut anywhere leaves every file whole and
// consistent: the game's list is kept before anything else changes; the
// record then describes both the list on disk and the new one; the list is
// replaced; and only then does the record forget the old line.
bool WriteArchiveListIn(const Text& gameDirectory, const Text& archiveName, const Text& share, std::int64_t size) {
    if (!archiveName.empty() && !IsListedFileName(archiveName)) return false;
    platform::FileLock lock;
    if (!lock.Acquire(ArchiveListLockPath(gameDirectory), kLockWaitMs)) return false;

    const Text listPath = ArchiveListPath(gameDirectory);
    const Text backupPath = ArchiveListBackupPath(gameDirectory);
    const Text recordPath = ArchiveRecordPath(gameDirectory);
    ArchiveRecord record;
    const bool hasRecord = ReadArchiveRecord(gameDirectory, record);
    const Text recordBefore = hasRecord ? FormatArchiveRecord(record) : Text();
    Text onDisk;
    const platform::ReadResult listRead = platform::ReadFileUpTo(listPath, kTextListLimit, onDisk);
    // A list that cannot be read may be the game's: never write over it blind.
    if (listRead == platform::ReadResult::Failed) return false;
    const bool listed = listRead == platform::ReadResult::Read;
    const bool toolsOwn = listed && IsToolArchiveList(onDisk, record.listed);
    // The list is the truth: the record keeps only the line the list holds.
    record.listed.clear();
    if (toolsOwn && onDisk != DefaultArchiveList()) record.listed.insert(LastLine(onDisk));

    Text backup;
    bool hasBackup = platform::ReadFileUpTo(backupPath, kTextListLimit, backup) == platform::ReadResult::Read &&
                     IsTextArchiveList(backup);
    if (listed && !toolsOwn && IsTextArchiveList(onDisk)) {
        // The game's own list: it must survive our rewrite. Anything else
        // there (a zip a share put in its place) is neither kept nor restored.
        if (!hasBackup || backup != onDisk) {
            if (!platform::ReplaceFileContent(backupPath, onDisk)) return false;
        }
        backup = onDisk;
        hasBackup = true;
    } else if (toolsOwn && onDisk == DefaultArchiveList()) {
        // The game's list is the default again: an older backup is stale.
        if (platform::PathExists(backupPath) && !platform::RemoveFileIfPresent(backupPath)) return false;
        hasBackup = false;
    }

    ArchiveRecord next = record;
    NoteArchive(next, gameDirectory, archiveName, share, size);
    if (FormatArchiveRecord(next) != recordBefore &&
        !platform::ReplaceFileContent(recordPath, FormatArchiveRecord(next)))
        return false;

    const Text content = !archiveName.empty() ? ArchiveListContent(archiveName)
                         : hasBackup          ? backup
                                              : DefaultArchiveList();
    if (!platform::ReplaceFileContent(listPath, content)) return false;

    ArchiveRecord after = next;
    after.listed.clear();
    if (!archiveName.empty()) after.listed.insert(archiveName);
    // A failure here only leaves a line the next read drops.
    if (FormatArchiveRecord(after) != FormatArchiveRecord(next))
        platform::ReplaceFileContent(recordPath, FormatArchiveRecord(after));
    return true;
}
