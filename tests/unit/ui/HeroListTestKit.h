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

    // The window the test drives: its own, linked to `gameDirectory`, unless
    // a fixture's program makes it (ProgramWindow).
    ui::Window& window() { return *window_; }
    virtual ui::Window* ProgramWindow() { return nullptr; }

    void SetUp() override {
        window_ = ProgramWindow();
        if (!window_) {
            ownWindow_ = std::make_unique<ui::Window>(ownDatabase_);
            window_ = ownWindow_.get();
            ui::ProcessLinks links;
            links.gameDirectory = [this] { return gameDirectory.Get(); };
            window().Link(std::move(links));
        }
        BuildMainWindowLayout(window());
        host = std::make_unique<pack::HeadlessHost>(window().pack);
        gameDirectory.Set(game.Path());
        dialogs.messageBox = [this](const Text& text, const Text& title, unsigned flags) {
            boxes.push_back({text, title, flags});
            return platform::kIdOk;
        };
        platform::SetDialogStandIn(&dialogs);
    }
    void TearDown() override {
        host.reset();
        platform::SetDialogStandIn(nullptr);
        ownWindow_.reset();
    }

    void Open(const HeroCatalogueDescription& description) {
        const Bytes image = BuildHeroCatalogue(description, "205179");
        ASSERT_FALSE(image.empty());
        ASSERT_TRUE(WriteCatalogueFile(program.File("sj.edb"), image));
        ASSERT_TRUE(window().heroes.Open(program.File("sj.edb"), "205179"));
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
    int Items() { return window().pack.ListItemCount(List()); }
    Text ItemText(int item, int element) { return window().pack.ListGetItemText(List(), item, element); }
    std::vector<int> Records() {
        std::vector<int> records;
        for (int i = 1; i <= Items(); ++i) records.push_back(std::stoi(ItemText(i, 3)));
        return records;
    }
    Bytes ItemPicture(int item, int element) {
        pack::PictureRef p = window().pack.ListGetItemImage(List(), item, element);
        return p ? p->encoded : Bytes();
    }
    int PanelLeft() { return window().pack.Left(ui::SkinPanelName()); }
    int AppliedSkin(int record) { return herotest::AppliedSkin(window().heroes, record); }

private:
    HeroDatabase ownDatabase_;
    std::unique_ptr<ui::Window> ownWindow_;
    ui::Window* window_ = nullptr;
};

}  // namespace herotest
