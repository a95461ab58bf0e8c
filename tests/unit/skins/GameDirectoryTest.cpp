#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "skins/GameDirectory.h"
#ifndef _WIN32
#include "platform/RegistryStandIn.h"
#endif

namespace {

using platform::RegistryRoot;

// Case matters unevenly: "hkey_current_config\\x" gives CurrentConfig, but
// "hkey_local_machine\\SOFTWARE" gives None. A root also needs its backslash, so
// "HKEY_LOCAL_MACHINE" alone is None. Only the root and that one backslash are cut off; a trailing
// backslash stays in the subkey.
TEST(RegistryPath, RootsMatchAsTheTableSays) {
    struct Case {
        const char* path;
        RegistryRoot root;
        const char* subkey;
    };
    const Case cases[] = {
        {"HKEY_CLASSES_ROOT\\a", RegistryRoot::ClassesRoot, "a"},
        {"HKEY_CURRENT_USER\\a\\b", RegistryRoot::CurrentUser, "a\\b"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tencent\\LOL\\", RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL\\"},
        {"HKEY_USERS\\x", RegistryRoot::Users, "x"},
        {"HKEY_CURRENT_CONFIG\\x", RegistryRoot::CurrentConfig, "x"},
        {"hkey_current_config\\x", RegistryRoot::CurrentConfig, "x"},
        {"Hkey_Current_Config\\", RegistryRoot::CurrentConfig, ""},
        {"hkey_local_machine\\SOFTWARE", RegistryRoot::None, ""},
        {"HKEY_LOCAL_MACHINE", RegistryRoot::None, ""},
        {"HKLM\\SOFTWARE", RegistryRoot::None, ""},
        {"\\SOFTWARE", RegistryRoot::None, ""},
        {"", RegistryRoot::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts non-empty so that the None rows, which expect "", fail if the split leaves its
        // output untouched.
        Text subkey = "stale";
        EXPECT_EQ(platform::SplitRegistryPath(c.path, subkey), c.root);
        EXPECT_EQ(subkey, c.subkey);
    }
}

TEST(RegistryReader, PathWithoutARootNeverReachesTheSystem) {
    RegistryReader reader;
#ifndef _WIN32
    // Compared with its earlier value rather than with zero, since other tests in the same process
    // may have opened keys.
    const int before = platform::standin::RegistryOpenCount();
#endif
    EXPECT_FALSE(reader.OpenKey("SOFTWARE", false));
    EXPECT_FALSE(reader.OpenKey("hkey_local_machine\\SOFTWARE", true));
#ifndef _WIN32
    EXPECT_EQ(platform::standin::RegistryOpenCount(), before);
#endif
}

#ifndef _WIN32
// The stand-in behaves as the Win32 backend does (tests/win32/RegistryTest.cpp
// checks the real registry); here the reader's own steps are under test.
TEST(RegistryReader, TextEndsAtTheFirstZeroByteWhateverTheType) {
    // Ends in a backslash although the key is seeded without one, so the reader has to accept both
    // spellings.
    const Text key = "HKEY_CURRENT_USER\\Software\\ReaderTest\\";
    platform::standin::SetRegistryValue(RegistryRoot::CurrentUser, "Software\\ReaderTest", "Whole", platform::kRegSz,
                                        Bytes{'C', ':', '\\', 0});
    // The zero in the middle separates the two reads: ReadText stops there and gives "ab", while
    // ReadValue returns all five bytes.
    platform::standin::SetRegistryValue(RegistryRoot::CurrentUser, "Software\\ReaderTest", "Middle",
                                        platform::kRegBinary, Bytes{'a', 'b', 0, 'c', 0});
    RegistryReader reader;
    EXPECT_EQ(reader.ReadText(key, "Whole"), "C:\\");
    // Asks in lower case for the value stored as "Middle": value names match whatever their case.
    EXPECT_EQ(reader.ReadText(key, "middle"), "ab");
    // Set to a type other than the stored one, so the check below proves that ReadValue wrote it.
    std::uint32_t type = platform::kRegSz;
    EXPECT_EQ(reader.ReadValue(key, "Middle", type), (Bytes{'a', 'b', 0, 'c', 0}));
    EXPECT_EQ(type, platform::kRegBinary);
    // A missing value and a missing key both read as empty text, so the caller cannot tell them
    // apart.
    EXPECT_EQ(reader.ReadText(key, "Missing"), "");
    EXPECT_EQ(reader.ReadText("HKEY_CURRENT_USER\\Software\\NoSuchKey", "Whole"), "");
    platform::standin::DeleteRegistryKey(RegistryRoot::CurrentUser, "Software\\ReaderTest");
}
#endif

// The game folder's lookups, with the dialogs replaced.
struct GameDirectoryTest : ::testing::Test {
    std::vector<std::pair<Text, Text>> boxes;  // text, title
    // Read when the browser is called, not when the callbacks are built, so a test can change it
    // between two choices.
    platform::FolderChoice choice;
    platform::DialogStandIn dialogs;
    std::filesystem::path folder;
    // The user's side of a choice: the browser's answer and the boxes shown.
    GameFolderDialogs asked{[this](const Text&, const Text&, bool* exact) {
                                // The out pointer is optional for the caller, hence the null
                                // check.
                                if (exact) *exact = choice.exact;
                                return choice.path;
                            },
                            [this](const Text& text, const Text& title) { boxes.emplace_back(text, title); }};

    void SetUp() override {
        // Feeds the same list as the callbacks above, so an empty list means no box came by either
        // route.
        dialogs.messageBox = [this](const Text& text, const Text& title, unsigned) {
            boxes.emplace_back(text, title);
            return platform::kIdOk;
        };
        dialogs.browseForFolder = [this](const Text&, const Text&) { return choice; };
        platform::SetDialogStandIn(&dialogs);
        folder = std::filesystem::temp_directory_path() /
                 ("gamedir-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Made without Client.exe, so the folder is refused until a test calls MakeLauncher.
        std::filesystem::create_directories(folder / "TCLS");
    }
    void TearDown() override {
        platform::SetDialogStandIn(nullptr);
        std::filesystem::remove_all(folder);
    }
    Text FolderText() { return platform::PathText(folder); }
    void MakeLauncher() { std::ofstream(folder / "TCLS" / "Client.exe") << "MZ"; }
};

#ifndef _WIN32
// Under Wine, tests/win32/RegistryTest.cpp runs discovery on the real registry.
TEST_F(GameDirectoryTest, DiscoveryGivesTheRegistryValueUncheckedOrNothing) {
    platform::standin::DeleteRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL");
    RegistryReader registry;
    GameFolder found = DiscoverGameFolder(registry);
    EXPECT_EQ(found.folder, "");
    // The source says where the lookup went, not that it succeeded; an empty folder is the sign of
    // nothing found.
    EXPECT_EQ(found.source, GameFolder::Source::Registry);
    EXPECT_TRUE(boxes.empty());

    // A value ending in a backslash is kept as it is, unvalidated.
    const Text path = Gbk("D:\\网络游戏\\英雄联盟\\");
    Bytes data(path.begin(), path.end());
    // The stored text carries its closing zero, which must not appear in the folder found.
    data.push_back(0);
    platform::standin::SetRegistryValue(RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL", "InstallPath",
                                        platform::kRegSz, data);
    found = DiscoverGameFolder(registry);
    EXPECT_EQ(found.folder, path);
    EXPECT_EQ(found.source, GameFolder::Source::Registry);
    platform::standin::DeleteRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL");
}

// Every path made of a value that lost characters would name another folder:
// it counts as no value, and says what it was.
TEST_F(GameDirectoryTest, DiscoveryTakesAValueWithoutACodePage936FormAsNone) {
    RegistryReader registry;
    for (const char* utf8 : {"D:\\\xED\x95\x9C\xEA\xB5\xAD", "D:\\\xF0\x9F\x8E\xAE\\LOL"}) {  // 한국, 🎮
        platform::standin::SetRegistryString(RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL", "InstallPath", utf8);
        const GameFolder found = DiscoverGameFolder(registry);
        EXPECT_EQ(found.folder, "");
        EXPECT_EQ(found.source, GameFolder::Source::Registry);
        // The lossy text is handed back apart from the folder, so it can be shown without being
        // used as a path.
        EXPECT_EQ(found.unsupported, platform::Utf8ToCp936(std::string(utf8)));
    }
    platform::standin::SetRegistryString(RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL", "InstallPath",
                                         "D:\\\xE6\xB8\xB8\xE6\x88\x8F");  // 游戏
    const GameFolder found = DiscoverGameFolder(registry);
    EXPECT_EQ(found.folder, Gbk("D:\\游戏"));
    EXPECT_EQ(found.unsupported, "");
    EXPECT_TRUE(boxes.empty());
    platform::standin::DeleteRegistryKey(RegistryRoot::LocalMachine, "SOFTWARE\\Tencent\\LOL");
}
#endif

TEST_F(GameDirectoryTest, AChosenFolderCountsOnlyWithTheLauncher) {
    MakeLauncher();
    for (const Text& picked : {FolderText(), FolderText() + "\\"}) {
        choice = {picked, true};
        const GameFolder chosen = ChooseGameFolder(Text(), asked);
        EXPECT_EQ(chosen.folder, picked);  // kept unchanged, a final backslash included
        EXPECT_EQ(chosen.source, GameFolder::Source::Chosen);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GameDirectoryTest, FolderWithoutTheLauncherOrCancelledBrowserIsRefusedWithABox) {
    // An existing folder with an empty TCLS, then the empty text of a cancelled browser. Both are
    // marked exact, so the path alone causes the refusal, with one box each.
    for (const Text& picked : {FolderText(), Text()}) {
        choice = {picked, true};
        const GameFolder chosen = ChooseGameFolder(Text(), asked);
        EXPECT_EQ(chosen.folder, "");
        EXPECT_EQ(chosen.source, GameFolder::Source::None);
    }
    // Stops the test on a wrong count, because indexing an empty list below would be undefined.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, Gbk("请选择英雄联盟游戏目录!"));
    EXPECT_EQ(boxes[0].second, Gbk("游戏目录错误 "));
}

// A choice whose path lost characters is refused before anything looks at
// it: here its text names a real game folder, which must not be taken for
// the one the user picked.
TEST_F(GameDirectoryTest, AChoiceWithoutACodePage936FormIsRefusedFirst) {
    // With the launcher present the folder would pass, so only the inexact flag can refuse it.
    MakeLauncher();
    choice = {FolderText(), false};
    const GameFolder chosen = ChooseGameFolder(Text(), asked);
    EXPECT_EQ(chosen.folder, "");
    EXPECT_EQ(chosen.source, GameFolder::Source::None);
    EXPECT_EQ(chosen.unsupported, FolderText());
    // Exactly one box: the refusal returns before the missing-launcher message could follow.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, Gbk("游戏目录路径含有不支持的字符，请换一个目录"));
    EXPECT_EQ(boxes[0].second, Gbk("游戏目录错误 "));
}

}  // namespace
