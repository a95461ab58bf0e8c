#include "skins/GameDirectory.h"

#include <system_error>

#include "app/Globals.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace {

Text EditBoxName() {
    return Gbk("编辑框EX1");
}

}  // namespace

Text GameRegistryKey() {
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tencent\\LOL\\";
}
Text GameRegistryValue() {
    return "InstallPath";
}

void DiscoverGameDirectory() {
    // Not checked for the launcher: an installation the registry names is trusted.
    GameDirectory.Set(registryReader->ReadText(GameRegistryKey(), GameRegistryValue()));
    mainWindow.SetText(EditBoxName(), GameDirectory.Get());
}

void ChooseGameDirectory() {
    const Text chosen = platform::BrowseForFolder(Gbk("选择英雄联盟"));
    // Plain concatenation: a drive root ("D:\") gives "D:\\TCLS\Client.exe",
    // which the file system accepts. A cancelled browser gives "" and so a
    // look at the current drive's root.
    if (platform::IsRegularFile(chosen + "\\TCLS\\Client.exe")) {
        mainWindow.SetText(EditBoxName(), chosen);
        GameDirectory.Set(chosen);
    } else {
        platform::ShowMessageBox(Gbk("请选择英雄联盟游戏目录!"), Gbk("游戏目录错误 "),
                                 platform::kMbOk | platform::kMbIconInformation);
    }
}
