// The game folder as the process keeps it and the window shows it: the
// discovery at the window's creation and the folder button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Apply.h"
#include "app/Globals.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "support/TempFolder.h"
#include "ui/ControlNames.h"
#include "ui/MainWindowLayout.h"
#include "ui/pack/HeadlessHost.h"

namespace {

struct GameFolderTest : ::testing::Test {
    TempFolder folder;
    Text choice;
    int boxes = 0;
    platform::DialogStandIn dialogs;
    std::unique_ptr<pack::HeadlessHost> host;

    void SetUp() override {
        CreateGlobals();
        mainWindow.Clear();
        BuildMainWindowLayout(mainWindow);
        host = std::make_unique<pack::HeadlessHost>(mainWindow);
        std::filesystem::create_directories(platform::NativePath(folder.File("TCLS")));
        dialogs.messageBox = [this](const Text&, const Text&, unsigned) { return ++boxes, platform::kIdOk; };
        dialogs.browseForFolder = [this](const Text&) { return choice; };
        platform::SetDialogStandIn(&dialogs);
    }
    void TearDown() override {
        host.reset();
        platform::SetDialogStandIn(nullptr);
    }
    static Text Box() { return mainWindow.GetText(ui::DirectoryBoxName()); }
    void ClickChoose() { host->Click(Gbk("按钮EX2")); }
};

TEST_F(GameFolderTest, TheChoiceWithTheLauncherReplacesFolderAndBoxAnyOtherChangesNeither) {
    GameDirectory.Set("D:\\Before");
    mainWindow.SetText(ui::DirectoryBoxName(), "D:\\Before");
    for (const Text& picked : {folder.Path(), Text()}) {
        choice = picked;
        ClickChoose();
        EXPECT_EQ(GameDirectory.Get(), "D:\\Before");
        EXPECT_EQ(Box(), "D:\\Before");
    }
    EXPECT_EQ(boxes, 2);

    folder.Write("TCLS\\Client.exe", "MZ");
    choice = folder.Path();
    ClickChoose();
    EXPECT_EQ(GameDirectory.Get(), folder.Path());
    EXPECT_EQ(Box(), folder.Path());
    EXPECT_EQ(boxes, 2);
}

// Whatever the registry gives, an empty text included, replaces the sample
// text of the box (the registry's own cases are in the skins' tests).
TEST_F(GameFolderTest, DiscoveryAtTheWindowsCreationFillsFolderAndBox) {
    GameDirectory.Set("D:\\Before");
    ASSERT_NE(Box(), "");
    DiscoverGameDirectory();
    EXPECT_EQ(Box(), GameDirectory.Get());
    EXPECT_NE(GameDirectory.Get(), "D:\\Before");
}

}  // namespace
