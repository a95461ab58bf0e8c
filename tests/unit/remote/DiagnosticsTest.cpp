#include "remote/Diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Log.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "skins/ArchiveList.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"
#ifndef _WIN32
#include "platform/RegistryStandIn.h"
#endif

namespace {

std::string AsString(const zipwriter::ZipBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool Contains(const Text& text, const Text& part) {
    return text.find(part) != Text::npos;
}

// A game folder with the list, its backup and the record as given.
struct Game {
    TempFolder folder;
    Game() { std::filesystem::create_directories(platform::NativePath(folder.File("Game"))); }
    void Write(const char* name, const std::string& content) const { folder.Write(Text("Game\\") + name, content); }
    Text Path() const { return folder.Path(); }
};

DiagnosticsInput InputFor(const Text& folder) {
    DiagnosticsInput input;
    input.game = {folder, GameFolder::Source::Chosen};
    input.settings.makerHost = "maker.test:81";
    input.settings.apiHost = "https://api.test";
    input.settings.cataloguePassword = "pw-never-shown";
    input.catalogueState = "opened";
    input.catalogueOpen = true;
    return input;
}

}  // namespace

// The tool's three lines: a good archive, a damaged one (its stored entry's
// bytes changed after its CRC-32 was taken) and one whose file is gone. The
// report shows them unchecked at first, then with their verdicts; the
// password never.
TEST(Diagnostics, ListedArchivesAreShownThenChecked) {
    Game game;
    const std::string good =
        AsString(zipwriter::MakeZip({{"DATA/a.dds", std::string(4000, 'a')}, {"b.txt", "stored entry", false}}));
    std::string damaged = good;
    damaged.replace(damaged.find("stored entry"), 12, "STORED ENTRY");
    game.Write("Good.zip", good);
    game.Write(Gbk("坏的.zip").c_str(), damaged);
    game.Write("ClientZips.txt", DefaultArchiveList() + Gbk("\r\nGood.zip\r\n坏的.zip\r\nGone.zip"));
    // Each line with the size its file had when listed, as the writer notes it.
    const std::string record = "skinhelper archive record 2\r\nskin\t1\t" + std::to_string(good.size()) +
                               "\t阿木木\tGood.zip\ts1\r\nskin\t2\t" + std::to_string(damaged.size()) +
                               "\t安妮\t坏的.zip\ts2\r\nskin\t3\t0\t锤石\tGone.zip\ts3\r\n";
    game.Write("ClientZips.txt.skinhelper", Gbk(record.c_str()));
    Log("test", "diagnostics marker line");

    DiagnosticReport report = GatherDiagnostics(InputFor(game.Path()));
    EXPECT_EQ(report.version, "v1.0");
    EXPECT_EQ(report.listFile, DiagnosticReport::ListFile::Text);
    EXPECT_EQ(report.baseForm, DiagnosticReport::BaseForm::Default);
    EXPECT_EQ(report.gameArchives, ArchiveListNames(DefaultArchiveList()));
    ASSERT_EQ(report.listed.size(), 3u);
    EXPECT_EQ(report.listed[1].name, Gbk("坏的.zip"));
    EXPECT_EQ(report.listed[1].hero, Gbk("安妮"));
    EXPECT_EQ(report.listed[1].size, static_cast<std::int64_t>(damaged.size()));
    EXPECT_FALSE(report.listed[2].present);
    EXPECT_EQ(report.record.size(), 3u);
    ASSERT_FALSE(report.log.empty());
    EXPECT_TRUE(Contains(report.log.back(), "diagnostics marker line"));

    Text text = FormatDiagnostics(report);
    EXPECT_TRUE(
        Contains(text, Gbk("  Good.zip [阿木木 皮肤1]：") + std::to_string(good.size()) + Gbk(" 字节，正在检查…\r\n")));
    EXPECT_TRUE(Contains(text, Gbk("  Gone.zip [锤石 皮肤3]：文件不存在\r\n")));
    EXPECT_TRUE(Contains(text, Gbk("makerHost：maker.test:81\r\napiHost：https://api.test\r\n")));

    CheckListedArchives(game.Path(), report.listed);
    EXPECT_EQ(report.listed[0].verdict, ZipVerdict::Readable);
    EXPECT_EQ(report.listed[1].verdict, ZipVerdict::Damaged);
    EXPECT_FALSE(report.listed[2].checked);
    text = FormatDiagnostics(report);
    EXPECT_FALSE(Contains(text, Gbk("正在检查")));
    EXPECT_TRUE(Contains(text, Gbk("字节，压缩包完好\r\n")));
    EXPECT_TRUE(Contains(text, Gbk("字节，压缩包损坏（文件校验失败）\r\n")));
    EXPECT_FALSE(Contains(text, "pw-never-shown"));
    // The log comes last, its newest line at the end.
    EXPECT_TRUE(Contains(text, Gbk("最近的日志：\r\n")));
    EXPECT_EQ(text.substr(text.size() - report.log.back().size() - 2), report.log.back() + "\r\n");
}

// The list file's state and the base's form, as the game folder has them.
TEST(Diagnostics, ListFileAndBaseForm) {
    using L = DiagnosticReport::ListFile;
    using B = DiagnosticReport::BaseForm;
    const std::string own = "Own1.zip\r\nOwn2.zip";
    struct Case {
        const char* name;
        const char* list;  // nullptr: none; "/": a folder in its place
        std::string content, backup;
        L file;
        B base;
        std::vector<Text> names;
    };
    const std::vector<Text> defaults = ArchiveListNames(DefaultArchiveList());
    const Case cases[] = {
        {"no list", nullptr, "", "", L::Absent, B::Default, defaults},
        {"default list", "", DefaultArchiveList(), "", L::Text, B::Default, defaults},
        {"game's own, kept", "", own, own, L::Text, B::KeptGameList, {"Own1.zip", "Own2.zip"}},
        {"game's own, new", "", own, "", L::Text, B::NewGameList, {"Own1.zip", "Own2.zip"}},
        {"a zip in its place", "", std::string("PK\3\4") + '\0' + "zip", "", L::NotText, B::Default, defaults},
        {"a folder in its place", "/", "", "", L::Unreadable, B::Default, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        if (c.list && *c.list == '/')
            std::filesystem::create_directories(platform::NativePath(game.folder.File("Game\\ClientZips.txt")));
        else if (c.list)
            game.Write("ClientZips.txt", c.content);
        if (!c.backup.empty()) game.Write("ClientZips.txt.bak", c.backup);
        const DiagnosticReport report = GatherDiagnostics(InputFor(game.Path()));
        EXPECT_EQ(report.listFile, c.file);
        if (c.file != L::Unreadable) {
            EXPECT_EQ(report.baseForm, c.base);
        }
        EXPECT_EQ(report.gameArchives, c.names);
    }
    const DiagnosticReport none = GatherDiagnostics(InputFor(Text()));
    EXPECT_EQ(none.listFile, L::NoFolder);
    EXPECT_TRUE(Contains(FormatDiagnostics(none), Gbk("游戏目录：（无）\r\n")));
}

// A player sends the report to others: addresses lose what may be secret.
TEST(Diagnostics, HostsAndShareLinksAreRedacted) {
    Game game;
    game.Write("ClientZips.txt", DefaultArchiveList() + "\r\nGood.zip");
    game.Write("ClientZips.txt.skinhelper",
               "skinhelper archive record 2\r\nskin\t1\t5\tAnnie\tGood.zip\thttp://share.example/s/x?pwd=1234#k\r\n");
    DiagnosticsInput input = InputFor(game.Path());
    input.settings.makerHost = "maker.test:81/?token=SECRET";
    input.settings.apiHost = "https://api.test#SECRET";
    const DiagnosticReport report = GatherDiagnostics(input);
    EXPECT_EQ(report.makerHost, "maker.test:81/");
    EXPECT_EQ(report.apiHost, "https://api.test");
    ASSERT_EQ(report.record.size(), 1u);
    EXPECT_EQ(report.record[0].share, "http://share.example/s/x");
    const Text text = FormatDiagnostics(report);
    EXPECT_TRUE(Contains(text, "http://share.example/s/x\r\n")) << text;
    EXPECT_FALSE(Contains(text, "SECRET") || Contains(text, "pwd=")) << text;
}

#ifndef _WIN32
// The registry's folder is the one the program starts with; any other was chosen.
TEST(Diagnostics, GameFolderSourceFollowsTheRegistry) {
    using platform::RegistryRoot;
    const Text path = Gbk("D:\\网络游戏\\英雄联盟");
    Bytes data(path.begin(), path.end());
    data.push_back(0);
    platform::standin::SetRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL", "InstallPath",
                                        platform::kRegSz, data);
    const RegistryReader registry;
    EXPECT_EQ(DiagnosedGameFolderSource(path, registry), GameFolder::Source::Registry);
    EXPECT_EQ(DiagnosedGameFolderSource("E:\\LOL", registry), GameFolder::Source::Chosen);
    EXPECT_EQ(DiagnosedGameFolderSource(Text(), registry), GameFolder::Source::None);
    platform::standin::DeleteRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL");
    EXPECT_EQ(DiagnosedGameFolderSource(path, registry), GameFolder::Source::Chosen);
}
#endif
