#include "skins/ArchiveList.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "app/Globals.h"
#include "platform/Console.h"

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

// The whole file, or false when there is no regular file to read.
bool ReadWholeFile(const Text& path, Text& content) {
    const std::filesystem::path native = platform::NativePath(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(native, error)) return false;
    std::ifstream in(native, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Written beside `path` and moved over it: readers see the old file or the
// new one, never a part.
bool ReplaceFile(const Text& path, const Text& content) {
    const std::filesystem::path target = platform::NativePath(path);
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    std::error_code error;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, target, error);
    if (!error) return true;
    std::filesystem::remove(temporary, error);
    return false;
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

bool IsToolArchiveList(const Text& content) {
    const Text& base = DefaultArchiveList();
    if (content.compare(0, base.size(), base) != 0) return false;
    if (content.size() == base.size()) return true;
    const Text rest = content.substr(base.size());
    return rest.size() > 2 && rest.compare(0, 2, "\r\n") == 0 && rest.find_first_of("\r\n", 2) == Text::npos;
}

Text ArchiveListPath(const Text& gameDirectory) { return gameDirectory + "\\Game\\ClientZips.txt"; }
Text ArchiveListBackupPath(const Text& gameDirectory) { return gameDirectory + "\\Game\\ClientZips.txt.bak"; }

bool WriteArchiveListIn(const Text& gameDirectory, const Text& archiveName) {
    // Clear-all on the window thread and an apply's end on another may write
    // at once; they share the temporary file and the backup.
    static std::mutex* writing = new std::mutex;
    std::lock_guard<std::mutex> lock(*writing);
    const Text listPath = ArchiveListPath(gameDirectory);
    const Text backupPath = ArchiveListBackupPath(gameDirectory);
    Text onDisk;
    if (ReadWholeFile(listPath, onDisk)) {
        if (!IsToolArchiveList(onDisk)) {
            // The game's own list: it must survive our rewrite.
            if (!ReplaceFile(backupPath, onDisk)) return false;
        } else if (onDisk == DefaultArchiveList()) {
            // The game's list is the default again: an older backup is stale.
            std::error_code ignored;
            std::filesystem::remove(platform::NativePath(backupPath), ignored);
        }
    }
    Text content = ArchiveListContent(archiveName);
    Text backup;
    if (archiveName.empty() && ReadWholeFile(backupPath, backup)) content = backup;
    return ReplaceFile(listPath, content);
}

bool WriteArchiveList(const Text& archiveName) { return WriteArchiveListIn(GameDirectory.Get(), archiveName); }
