// Fixtures of the hero browser tests: the main window built headless over a
// game folder of the test's own, opening the catalogues of support/HeroCatalogue.h.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/SharedText.h"
#include "catalog/CatalogueWriter.h"
#include "catalog/HeroDatabase.h"
#include "pack/HeadlessHost.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "support/HeroCatalogue.h"
#include "support/TempFolder.h"
#include "ui/HeroList.h"
#include "ui/MainWindowLayout.h"
#include "ui/SkinPanel.h"
#include "ui/WindowState.h"

namespace herotest {

struct ShownBox {
    Text text, title;
    unsigned flags;
};

// The main window headless over a game folder; the catalogue closed until Open.
struct HeroBrowserTest : ::testing::Test {
    TempFolder game;
    TempFolder program;
    std::unique_ptr<pack::HeadlessHost> host;
    std::vector<ShownBox> boxes;
    platform::DialogStandIn dialogs;
    SharedText gameDirectory;  // the game folder the window is linked to

    void SetUp() override {
        ui::CreateWindowState();
        ui::ProcessLinks links;
        links.gameDirectory = [this] { return gameDirectory.Get(); };
        ui::LinkProcess(std::move(links));
        TheHeroDatabase().Close();
        mainMenu->Clear();
        mainWindow.Clear();
        BuildMainWindowLayout(mainWindow);
        host = std::make_unique<pack::HeadlessHost>(mainWindow);
        gameDirectory.Set(game.Path());
        selectedHeroItem = 0;
        selectedSkin = 0;
        dialogs.messageBox = [this](const Text& text, const Text& title, unsigned flags) {
            boxes.push_back({text, title, flags});
            return platform::kIdOk;
        };
        platform::SetDialogStandIn(&dialogs);
    }
    void TearDown() override {
        host.reset();
        platform::SetDialogStandIn(nullptr);
        ui::LinkProcess({});
        TheHeroDatabase().Close();
    }

    void Open(const HeroCatalogueDescription& description) {
        const Bytes image = BuildHeroCatalogue(description, "205179");
        ASSERT_FALSE(image.empty());
        ASSERT_TRUE(WriteCatalogueFile(program.File("sj.edb"), image));
        ASSERT_TRUE(TheHeroDatabase().Open(program.File("sj.edb"), "205179"));
    }
    void Open(std::vector<Hero> heroes) {
        HeroCatalogueDescription description;
        description.heroes = std::move(heroes);
        Open(description);
    }
    // A file of the game folder at a backslash-led path, holding `content`.
    void PutGameFile(const Text& relative, const std::string& content) {
        const std::filesystem::path path = platform::NativePath(game.Path() + relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

    // Reading the grid.
    static Text List() { return ui::HeroListName(); }
    static int Items() { return mainWindow.ListItemCount(List()); }
    static Text ItemText(int item, int element) { return mainWindow.ListGetItemText(List(), item, element); }
    static std::vector<int> Records() {
        std::vector<int> records;
        for (int i = 1; i <= Items(); ++i) records.push_back(std::stoi(ItemText(i, 3)));
        return records;
    }
    static Bytes ItemPicture(int item, int element) {
        pack::PictureRef p = mainWindow.ListGetItemImage(List(), item, element);
        return p ? p->encoded : Bytes();
    }
    static int PanelLeft() { return mainWindow.Left(ui::SkinPanelName()); }
};

}  // namespace herotest
