// The game folder as the process keeps it and the window shows it: the
// discovery at the window's creation and the folder button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/Program.h"
#include "base/Log.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#ifndef _WIN32
#include "platform/RegistryStandIn.h"
#endif
#include "pack/HeadlessHost.h"
#include "support/TempFolder.h"
#include "ui/ControlNames.h"
#include "ui/MainWindowLayout.h"

namespace {

struct GameFolderTest : ::testing::Test {
    TempFolder folder;
    platform::FolderChoice choice;
    std::vector<Text> openedAt;  // where the browser opened, each time
    int boxes = 0;
    Text lastBox;
    platform::DialogStandIn dialogs;
    std::unique_ptr<pack::HeadlessHost> host;
    Program process{Settings()};

    ui::Window& window() { return process.window(); }

    void SetUp() override {
        BuildMainWindowLayout(window());
        host = std::make_unique<pack::HeadlessHost>(window().pack);
        std::filesystem::create_directories(platform::NativePath(folder.File("TCLS")));
        dialogs.messageBox = [this](const Text& text, const Text&, unsigned) {
            lastBox = text;
            return ++boxes, platform::kIdOk;
        };
        dialogs.browseForFolder = [this](const Text&, const Text& startAt) {
            openedAt.push_back(startAt);
            return choice;
        };
        platform::SetDialogStandIn(&dialogs);
    }
    void TearDown() override {
        host.reset();
        platform::SetDialogStandIn(nullptr);
    }
    Text Box() { return window().pack.GetText(ui::DirectoryBoxName()); }
    void ClickChoose() { host->Click(Gbk("按钮EX2")); }
};

TEST_F(GameFolderTest, TheChoiceWithTheLauncherReplacesFolderAndBoxAnyOtherChangesNeither) {
    process.gameDirectory.Set("D:\\Before");
    window().pack.SetText(ui::DirectoryBoxName(), "D:\\Before");
    for (const Text& picked : {folder.Path(), Text()}) {
        choice = picked;
        ClickChoose();
        EXPECT_EQ(process.gameDirectory.Get(), "D:\\Before");
        EXPECT_EQ(Box(), "D:\\Before");
    }
    EXPECT_EQ(boxes, 2);

    folder.Write("TCLS\\Client.exe", "MZ");
    choice = folder.Path();
    ClickChoose();
    EXPECT_EQ(process.gameDirectory.Get(), folder.Path());
    EXPECT_EQ(Box(), folder.Path());
    EXPECT_EQ(boxes, 2);
}

// The testing mode's pre-selection wins over the folder in use, so that a
// test's choice does not depend on what the registry held.
TEST_F(GameFolderTest, TheBrowserOpensAtTheTestingSelectionElseAtTheFolderInUse) {
    process.gameDirectory.Set("C:\\Game");
    ClickChoose();
    process.folderBrowserSelection.Set("D:\\Picked");
    ClickChoose();
    process.gameDirectory.Set("");
    ClickChoose();
    EXPECT_EQ(openedAt, (std::vector<Text>{"C:\\Game", "D:\\Picked", "D:\\Picked"}));
}

// The same folder, had its path lost a character on the way (Hangul in a
// name): the user is asked for another, and nothing changes.
TEST_F(GameFolderTest, AChoiceWithoutACodePage936FormChangesNothing) {
    folder.Write("TCLS\\Client.exe", "MZ");
    process.gameDirectory.Set("D:\\Before");
    window().pack.SetText(ui::DirectoryBoxName(), "D:\\Before");
    choice = {folder.Path(), false};
    ClickChoose();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(lastBox, Gbk("游戏目录路径含有不支持的字符，请换一个目录"));
    EXPECT_EQ(process.gameDirectory.Get(), "D:\\Before");
    EXPECT_EQ(Box(), "D:\\Before");
}

// Whatever the registry gives, an empty text included, replaces the sample
// text of the box (the registry's own cases are in the skins' tests).
TEST_F(GameFolderTest, DiscoveryAtTheWindowsCreationFillsFolderAndBox) {
    process.gameDirectory.Set("D:\\Before");
    ASSERT_NE(Box(), "");
    process.DiscoverGameDirectory();
    EXPECT_EQ(Box(), process.gameDirectory.Get());
    EXPECT_NE(process.gameDirectory.Get(), "D:\\Before");
}

#ifndef _WIN32
// Under Wine, tests/win32/RegistryTest.cpp writes such a value into the real registry.
TEST_F(GameFolderTest, ARegistryValueWithoutACodePage936FormIsNoFolderAndTheLogSaysWhy) {
    platform::standin::SetRegistryString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL",
                                         "InstallPath", "C:\\\xEA\xB2\x8C\xEC\x9E\x84");  // C:\게임
    process.gameDirectory.Set("D:\\Before");
    process.DiscoverGameDirectory();
    platform::standin::DeleteRegistryKey(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL");
    EXPECT_EQ(process.gameDirectory.Get(), "");
    EXPECT_EQ(Box(), "");
    EXPECT_EQ(boxes, 0);
    const std::vector<Text> lines = RecentLogLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("game folder in the registry refused: C:\\?? has characters code page 936 cannot hold"),
              Text::npos)
        << lines[0];
}

// A folder chosen by hand is remembered in x.ini and found at the next start
// when the registry names none, checked like a choice: without the launcher
// it is no folder.
TEST_F(GameFolderTest, AChosenFolderIsFoundAgainAtTheNextStartWhenTheRegistryNamesNone) {
    platform::standin::DeleteRegistryKey(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL");
    TempFolder programFolder;
    const Text ini = programFolder.File("x.ini");
    folder.Write("TCLS\\Client.exe", "MZ");
    {
        Program chooser{LoadSettings(ini)};
        BuildMainWindowLayout(chooser.window());
        pack::HeadlessHost chooserHost(chooser.window().pack);
        choice = folder.Path();
        chooserHost.Click(Gbk("按钮EX2"));
        EXPECT_EQ(chooser.gameDirectory.Get(), folder.Path());
    }
    EXPECT_EQ(LoadSettings(ini).gameFolder, folder.Path());
    {
        Program next{LoadSettings(ini)};
        next.DiscoverGameDirectory();
        EXPECT_EQ(next.gameDirectory.Get(), folder.Path());
    }
    std::filesystem::remove(platform::NativePath(folder.File("TCLS\\Client.exe")));
    Program without{LoadSettings(ini)};
    without.DiscoverGameDirectory();
    EXPECT_EQ(without.gameDirectory.Get(), "");
}
#endif

}  // namespace
