#include "skins/GameDirectory.h"

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

Text GameRegistryKey() {
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tencent\\LOL\\";
}
Text GameRegistryValue() {
    return "InstallPath";
}

Text GameFolderUnsupportedText() {
    return Gbk("游戏目录路径含有不支持的字符，请换一个目录");
}

GameFolder DiscoverGameFolder(const RegistryReader& registry) {
    bool exact = true;
    const Text folder = registry.ReadText(GameRegistryKey(), GameRegistryValue(), &exact);
    if (!exact) return {Text(), GameFolder::Source::Registry, folder};
    return {folder, GameFolder::Source::Registry};
}

bool HoldsGameLauncher(const Text& folder) {
    return !folder.empty() && platform::IsRegularFile(folder + "\\TCLS\\Client.exe");
}

GameFolder DiscoverGameFolder(const RegistryReader& registry, const Text& remembered) {
    GameFolder found = DiscoverGameFolder(registry);
    if (!found.folder.empty() || remembered.empty()) return found;
    // A path that lost characters when it was written names another folder.
    if (remembered.find('?') != Text::npos || !HoldsGameLauncher(remembered)) return found;
    return {remembered, GameFolder::Source::Remembered};
}

GameFolder ChooseGameFolder(const Text& current, const GameFolderDialogs& dialogs) {
    bool exact = true;
    const Text chosen = dialogs.browse(Gbk("选择英雄联盟"), current, &exact);
    if (!exact) {
        dialogs.tell(GameFolderUnsupportedText(), Gbk("游戏目录错误 "));
        return {Text(), GameFolder::Source::None, chosen};
    }
    // Plain concatenation: a drive root ("D:\") gives "D:\\TCLS\Client.exe",
    // which the file system accepts. A cancelled browser gives "" and so a
    // look at the current drive's root.
    if (platform::IsRegularFile(chosen + "\\TCLS\\Client.exe")) return {chosen, GameFolder::Source::Chosen};
    dialogs.tell(Gbk("请选择英雄联盟游戏目录!"), Gbk("游戏目录错误 "));
    return {};
}
