/*
 * Tests the main window's layout, creation handler, page switching, menu and title-bar buttons
 * with no real window on screen. The fixture builds a Program, lays out its window and binds a
 * headless host to the window's pack, then puts recorders in place of message boxes, the folder
 * browser and the opening of addresses. The tests act through the host as a user would, or call a
 * handler directly, and then read the pack, the host's counters or what was recorded. SetUp does
 * not run the creation handler, so a test that needs its effects calls Created() first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/Program.h"
#include "app/StartUp.h"
#include "pack/HeadlessHost.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "remote/HeroDataRefresh.h"
#include "support/TempFolder.h"
#include "ui/DiagnosticsWindow.h"
#include "ui/Handlers.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowLayout.h"

namespace {

struct Shown {
    Text text, title;
    unsigned flags;
};

// The main window built headless, with the dialogs replaced.
struct MainWindowTest : ::testing::Test {
    std::vector<Shown> boxes;
    std::vector<Text> opened;
    // Registered by address in SetUp, so it must stay alive until TearDown clears that pointer.
    platform::DialogStandIn dialogs;
    std::unique_ptr<pack::HeadlessHost> host;
    std::unique_ptr<Program> process;

    // The order matters: the window belongs to the process, and the host is bound only once the
    // layout has filled the pack.
    void SetUp() override {
        process = std::make_unique<Program>(Settings());
        BuildMainWindowLayout(window());
        host = std::make_unique<pack::HeadlessHost>(window().pack);
        dialogs.messageBox = [this](const Text& text, const Text& title, unsigned flags) {
            boxes.push_back({text, title, flags});
            // Answers at once, so code that shows a box carries on without a user.
            return platform::kIdOk;
        };
        dialogs.browseForFolder = [](const Text&, const Text&) { return Text(); };  // cancelled
        platform::SetDialogStandIn(&dialogs);
        // Starts from the process's own services and swaps only openAddress, so the start-up
        // object built from them keeps the rest as it was.
        Services services = process->services();
        services.openAddress = [this](const Text& address) {
            opened.push_back(address);
            return true;
        };
        process->ReplaceStartUp(std::move(services));
    }
    void TearDown() override {
        host.reset();
        process.reset();  // its start-up records into this fixture
        platform::SetDialogStandIn(nullptr);
    }
    ui::Window& window() { return process->window(); }
    // The created handler, and the end of the start-up check it leaves
    // running on a worker (it writes officialSite).
    void Created() {
        OnWindowCreated(window());
        // Pending after this wait means the check did not finish. A failed ASSERT leaves only this
        // helper, so the calling test still runs on.
        ASSERT_NE(process->startUp()->refresh().Wait(60000).outcome, CatalogueOutcome::Pending);
    }
    // The marker follows the page: the tests expect a top of 115 on page 1 and 160 on page 2.
    int MarkerTop() { return window().pack.Top(ui::MarkerName()); }
    int Page() { return window().pack.CurrentPage(ui::TabName()); }
};

TEST_F(MainWindowTest, LayoutPlacesTheTableControls) {
    struct Row {
        const char* name;
        int left, top, width, height;
        const char* text;
    };
    const Row rows[] = {
        {"用户名欢迎词标签", 176, 12, 328, 25, "   蔓果英雄联盟换肤助手 v1.0"},
        {"英雄框架选择夹", 0, 112, 1024, 600, ""},
        {"编辑框EX1", 24, 36, 296, 26, "D:\\网络游戏\\英雄联盟\\TCLS\\Client.exe"},
        {"按钮EX2", 336, 36, 112, 26, "选择游戏目录"},
        {"广告位1", 8, 8, 320, 24, "[广告位出租]"},
        {"广告位8", 8, 187, 320, 24, "[广告位出租]"},
        {"近战按钮", 51, 16, 48, 32, "近战"},
        {"女性按钮", 510, 16, 48, 32, "女性"},
        {"英雄类型按钮", 9, 16, 38, 32, " 全部"},
        {"搜索英雄编辑框", 564, 17, 108, 30, "搜索英雄"},
        {"搜索按钮", 676, 19, 26, 26, ""},
        {"英雄皮肤底部框架", 1100, 81, 836, 493, ""},
        {"程序底图图片框", -1, -1, 1024, 744, ""},
        {"退出按钮", 988, 8, 24, 24, ""},
    };
    for (const Row& row : rows) {
        const Text name = Gbk(row.name);
        SCOPED_TRACE(row.name);
        // Checked first because the pack reads an unknown name as empty text, which a row
        // expecting "" would accept.
        ASSERT_TRUE(window().pack.Exists(name));
        EXPECT_EQ(window().pack.Left(name), row.left);
        EXPECT_EQ(window().pack.Top(name), row.top);
        EXPECT_EQ(window().pack.GetText(name), Gbk(row.text));
    }
    EXPECT_EQ(window().pack.Title(), Gbk("蔓果英雄联盟换肤助手"));
    EXPECT_EQ(Page(), 1);
    // Stacking: the title-bar buttons lie above the background, which lies
    // above the host box; a press on a button never reaches the background.
    std::vector<Text> order;
    // The root's children are listed from the top of the stack down, so a smaller index means
    // nearer to the user.
    window().pack.Read([&](const pack::Component& root) {
        for (const pack::Component* c : root.children) order.push_back(c->name);
    });
    // A name that is not a direct child of the root gives order.size(), a position behind all the
    // others.
    const auto at = [&](const char* n) { return std::find(order.begin(), order.end(), Gbk(n)) - order.begin(); };
    EXPECT_LT(at("退出按钮"), at("程序底图图片框"));
    EXPECT_LT(at("英雄框架选择夹"), at("程序底图图片框"));
    EXPECT_LT(at("程序底图图片框"), at("窗口EX1"));
}

// Every control of the hero page's bar is seen whole: inside the bar and
// under no other (the search button once lay under the search box).
TEST_F(MainWindowTest, TheHeroBarsControlsLieSideBySide) {
    window().pack.Read([](const pack::Component& root) {
        const pack::Component* bar = nullptr;
        // Held in a std::function so that the lambda can call itself on the children; the bar may
        // sit at any depth.
        std::function<void(const pack::Component&)> find = [&](const pack::Component& c) {
            if (c.name == Gbk("英雄分类外形框")) bar = &c;
            for (const pack::Component* child : c.children) find(*child);
        };
        find(root);
        ASSERT_TRUE(bar);
        // Timers and hidden controls take up no visible room, so they are left out of the
        // comparison.
        std::vector<const pack::Component*> shown;
        for (const pack::Component* c : bar->children)
            if (c->kind != pack::Kind::Timer && c->visible) shown.push_back(c);
        // Keeps the loops below from passing on a bar that is empty or nearly so.
        EXPECT_GE(shown.size(), 14u);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const pack::Component& a = *shown[i];
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.left + a.width <= bar->width && a.top + a.height <= bar->height)
                << a.name;
            // Starts at i + 1, so each pair is compared once and no control with itself.
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const pack::Component& b = *shown[j];
                // Two boxes are apart if, on either axis, one ends at or before the start of the
                // other; touching edges are allowed. The search box ends at 564 + 108 = 672 and
                // the search button starts at 676, so that pair passes on the first test.
                const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                                   a.top + a.height <= b.top || b.top + b.height <= a.top;
                EXPECT_TRUE(apart) << a.name << " / " << b.name;
            }
        }
    });
}

TEST_F(MainWindowTest, CreationSetsUpMenuMarkerAndDirectory) {
    // Moves the marker off its place, so that 115 below can only come from the creation handler.
    window().pack.SetTop(ui::MarkerName(), 1);
    Created();
    EXPECT_EQ(MarkerTop(), 115);
    const auto items = window().menu.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].number, 1);
    EXPECT_EQ(items[0].text, Gbk("官方网站"));
    EXPECT_EQ(items[1].number, 2);
    EXPECT_EQ(items[1].text, Gbk("诊断信息"));
    EXPECT_EQ(window().menu.Look(), (std::vector<int>{0xF30A0A, 0x990BF2, 25, 0, 16, 16, 3, 3, 0}));
    // The layout's sample path always gives way to what the registry holds.
    EXPECT_EQ(window().pack.GetText(Gbk("编辑框EX1")), process->gameDirectory.Get());
    EXPECT_NE(window().pack.GetText(Gbk("编辑框EX1")), Gbk("D:\\网络游戏\\英雄联盟\\TCLS\\Client.exe"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, HeroPageIsRefusedWithoutAGameDirectory) {
    Created();
    // Whatever the machine's registry holds: under Wine another test may have
    // named a demo game.
    process->gameDirectory.Set("");
    // Choosing the current page raises no event, so the second round gives a second box only if
    // the first refusal really went back to page 1.
    for (int round = 0; round < 2; ++round) {
        host->ChoosePage(ui::TabName(), 2);
        EXPECT_EQ(Page(), 1);
        EXPECT_EQ(MarkerTop(), 115);
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Gbk("未获取到游戏目录,请手动选择!"));
    EXPECT_EQ(boxes[0].title, Gbk("提示"));
    EXPECT_EQ(boxes[0].flags, 64u);
}

TEST_F(MainWindowTest, PagesAlternateWithTheMarkerOnceADirectoryIsKnown) {
    Created();
    // Set after Created(), so the value does not depend on what the registry gave at creation.
    process->gameDirectory.Set("D:\\LOL");
    // Each pair is the page chosen and the marker top expected. The window starts on page 1, so
    // the first step is already a real change.
    const int expected[][2] = {{2, 160}, {1, 115}, {2, 160}, {1, 115}};
    for (const auto& step : expected) {
        host->ChoosePage(ui::TabName(), step[0]);
        EXPECT_EQ(Page(), step[0]);
        EXPECT_EQ(MarkerTop(), step[1]);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, MenuButtonPopsUpTheMenuAndItemOneOpensTheSite) {
    Created();
    // Set only now, because the start-up check that Created() waits for writes officialSite too.
    process->officialSite.Set("http://example.test/");
    // The choice is laid down before the click, since the click shows the menu and acts on the
    // answer in one go.
    host->SetMenuChoice(1);
    host->Click(Gbk("菜单按钮"));
    ASSERT_EQ(host->menusShown.size(), 1u);
    EXPECT_EQ(host->menuOffsets[0], std::make_pair(80, 0));
    EXPECT_EQ(opened, std::vector<Text>{"http://example.test/"});

    // An empty address is still handed to the shell; other numbers do nothing.
    process->officialSite.Set(Text());
    OnMainMenuItem(window(), 1);
    OnMainMenuItem(window(), 3);
    host->SetMenuChoice(0);
    host->Click(Gbk("菜单按钮"));
    // Only the direct call with item 1 added an entry, the empty one; item 3 and the menu closed
    // with 0 added none.
    EXPECT_EQ(opened, (std::vector<Text>{"http://example.test/", ""}));
}

#ifndef _WIN32
// The report shows at once with the listed archive unchecked; its verdict
// comes from a worker through the window thread. (On Windows the window is a
// real one: e2e/diagnostics.sh opens it.)
TEST_F(MainWindowTest, MenuItemTwoShowsTheDiagnosticsAndTheVerdictFollows) {
    Created();
    TempFolder game;
    std::filesystem::create_directories(platform::NativePath(game.File("Game")));
    // This text is 16 bytes long, which matches the size in the record below and the one the
    // report prints.
    game.Write("Game\\Good.zip", "not a zip at all");
    game.Write("Game\\ClientZips.txt", "Base.zip\r\nGood.zip");
    game.Write("Game\\ClientZips.txt.skinhelper",
               Gbk("skinhelper archive record 2\r\nskin\t1\t16\t安妮\tGood.zip\ts1\r\n"));
    process->gameDirectory.Set(game.Path());
    host->SetMenuChoice(2);
    host->Click(Gbk("菜单按钮"));
    ASSERT_TRUE(window().diagnosticsWindow.IsOpen());
    const auto shows = [this](const char* part) {
        return window().diagnosticsWindow.Shown().find(Gbk(part)) != Text::npos;
    };
    EXPECT_NE(window().diagnosticsWindow.Shown().find(Gbk("游戏目录：") + game.Path() + "\r\n"), Text::npos);
    EXPECT_TRUE(shows("Good.zip [安妮 皮肤1]：16 字节，正在检查…"));
    // RunPosted is what lets the worker's verdict reach the window, so sleeping alone would never
    // end the wait. The loop gives up after 3000 rounds of 10 ms, about 30 seconds, and the check
    // after it then fails.
    for (int i = 0; i < 3000 && shows("正在检查"); ++i) {
        host->RunPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(shows("Good.zip [安妮 皮肤1]：16 字节，不是压缩包"));
    window().diagnosticsWindow.Close();
}
#endif

// Created() is not called here: these handlers must be in place as soon as SetUp is done.
TEST_F(MainWindowTest, TitleBarButtonsAndBackgroundDrag) {
    host->Click(Gbk("最小化按钮"));
    EXPECT_EQ(host->minimised, 1);
    host->Click(Gbk("程序底图图片框"));
    EXPECT_EQ(host->drags, 1);
    host->Click(Gbk("按钮EX2"));  // a control: no drag (the browser is cancelled)
    EXPECT_EQ(host->drags, 1);
    host->Click(Gbk("退出按钮"));
    EXPECT_EQ(host->closed, 1);
}

}  // namespace
