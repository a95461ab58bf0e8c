// The registry reader against Wine's real registry, in the 32-bit view.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/Apply.h"
#include "app/Program.h"
#include "base/Log.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "ui/MainWindowLayout.h"

namespace {

// Writes (or with `data` null, deletes) a value in one view of HKLM.
void SetValue(const wchar_t* subkey, const wchar_t* name, DWORD type, const void* data, DWORD size, REGSAM view) {
    HKEY key = nullptr;
    // Creating the key opens it when it already exists, so a deletion also works where no key was
    // there before. The view flag decides which of the two HKLM\SOFTWARE trees is touched, and
    // every caller must name one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A failed deletion is ignored on purpose of the tests: a value that is already absent is the
    // state they want.
    if (data)
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    else
        RegDeleteValueW(key, name);
    RegCloseKey(key);
}

void SetText(const wchar_t* subkey, const wchar_t* name, const std::wstring& text, REGSAM view = KEY_WOW64_32KEY) {
    // The size is in bytes and counts the terminator: L"x" is stored as (1 + 1) * 2 = 4 bytes.
    SetValue(subkey, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), view);
}

const wchar_t kKey[] = L"SOFTWARE\\SkinHelperRegistryTest";
const char kPath[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\SkinHelperRegistryTest\\";

TEST(Win32Registry, StringValuesComeBackAsCodePage936WithTheirTerminator) {
    SetText(kKey, L"Path", L"D:\\\u7f51\u7edc\u6e38\u620f\\");  // D:\网络游戏\ .
    RegistryReader reader;
    std::uint32_t type = 0;
    const Bytes data = reader.ReadValue(kPath, "Path", type);
    EXPECT_EQ(type, static_cast<std::uint32_t>(REG_SZ));
    const Text expected = Gbk("D:\\网络游戏\\");
    // The raw value keeps its closing zero as one byte after conversion, while ReadText below must
    // return the same text without it.
    Bytes withZero(expected.begin(), expected.end());
    withZero.push_back(0);
    EXPECT_EQ(data, withZero);
    EXPECT_EQ(reader.ReadText(kPath, "Path"), expected);

    // The stored bytes are a, b, zero, c, zero, so the text must end at the first zero and not at
    // the stored size.
    const wchar_t middle[] = L"ab\0c";  // with its terminator: 5 units
    SetValue(kKey, L"Middle", REG_SZ, middle, sizeof middle, KEY_WOW64_32KEY);
    EXPECT_EQ(reader.ReadText(kPath, "Middle"), "ab");

    // Binary values must come back unconverted: 0x01020304 lies in memory lowest byte first, as 4,
    // 3, 2, 1.
    const DWORD number = 0x01020304;
    SetValue(kKey, L"Number", REG_DWORD, &number, sizeof number, KEY_WOW64_32KEY);
    EXPECT_EQ(reader.ReadValue(kPath, "Number", type), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(type, static_cast<std::uint32_t>(REG_DWORD));
    EXPECT_TRUE(reader.ReadValue(kPath, "Missing", type).empty());
}

TEST(Win32Registry, ReadsThe32BitViewOnly) {
    const wchar_t key64[] = L"SOFTWARE\\SkinHelperRegistryTest64";
    // Without this deletion a second run would find the "y" written at the end of this test and
    // the first expectation would fail.
    SetValue(key64, L"Only64", REG_SZ, nullptr, 0, KEY_WOW64_32KEY);  // left by an earlier run
    SetText(key64, L"Only64", L"x", KEY_WOW64_64KEY);
    RegistryReader reader;
    EXPECT_EQ(reader.ReadText("HKEY_LOCAL_MACHINE\\SOFTWARE\\SkinHelperRegistryTest64\\", "Only64"), "");
    // The same name in both views with different data: "y" shows that the 32-bit one is read.
    SetText(key64, L"Only64", L"y", KEY_WOW64_32KEY);
    EXPECT_EQ(reader.ReadText("HKEY_LOCAL_MACHINE\\SOFTWARE\\SkinHelperRegistryTest64\\", "Only64"), "y");
}

TEST(Win32Registry, RootNamesAsTheSystemSeesThem) {
    RegistryReader reader;
    EXPECT_TRUE(reader.OpenKey("hkey_current_config\\", false));
    EXPECT_TRUE(reader.OpenKey("HKEY_LOCAL_MACHINE\\SOFTWARE", false));
    // Letter case matters for this root name, though the lower-case hkey_current_config above is
    // accepted.
    EXPECT_FALSE(reader.OpenKey("hkey_local_machine\\SOFTWARE", false));
    EXPECT_FALSE(reader.OpenKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\NoSuchKeyOfOurs", false));
    EXPECT_TRUE(reader.OpenKey("HKEY_CURRENT_USER\\Software\\SkinHelperRegistryTest", true));
    // Removes the key again, so that the next run also starts without it.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\SkinHelperRegistryTest");
}

TEST(Win32Registry, DiscoveryReadsTheGamesKey) {
    Program process{Settings()};
    // Discovery also shows the folder in an edit box, so the layout that holds the box has to
    // exist first.
    BuildMainWindowLayout(process.window());
    const wchar_t game[] = L"SOFTWARE\\Tencent\\LOL";
    SetText(game, L"InstallPath", L"C:\\\u82f1\u96c4\u8054\u76df");  // C:\英雄联盟
    process.DiscoverGameDirectory();
    EXPECT_EQ(process.gameDirectory.Get(), Gbk("C:\\英雄联盟"));
    EXPECT_EQ(process.window().pack.GetText(Gbk("编辑框EX1")), Gbk("C:\\英雄联盟"));

    // Deletes the value. A second discovery must then clear both the stored folder and the edit
    // box, not keep what the first one found.
    SetValue(game, L"InstallPath", REG_SZ, nullptr, 0, KEY_WOW64_32KEY);
    process.DiscoverGameDirectory();
    EXPECT_EQ(process.gameDirectory.Get(), "");
    EXPECT_EQ(process.window().pack.GetText(Gbk("编辑框EX1")), "");
}

// A folder code page 936 cannot name (Hangul, an emoji, a letter Windows
// would only "best fit") is no folder: the log says why.
TEST(Win32Registry, DiscoveryTakesAFolderWithoutACodePage936FormAsNone) {
    Program process{Settings()};
    BuildMainWindowLayout(process.window());
    const wchar_t game[] = L"SOFTWARE\\Tencent\\LOL";
    // Two Hangul syllables, one emoji as a surrogate pair, and an i with diaeresis; the last
    // escape ends before the v because v is no hexadecimal digit.
    for (const wchar_t* path : {L"C:\\\xAC8C\xC784", L"C:\\\xD83C\xDFAE", L"C:\\Na\x00EFve"}) {
        SetText(game, L"InstallPath", path);
        // A folder set beforehand makes the empty result below prove that discovery cleared it.
        process.gameDirectory.Set("D:\\Before");
        process.DiscoverGameDirectory();
        EXPECT_EQ(process.gameDirectory.Get(), "");
        EXPECT_EQ(process.window().pack.GetText(Gbk("编辑框EX1")), "");
        // Only the newest line is asked for, so the refusal must be the last thing discovery logs.
        // The size is asserted before lines[0] is touched.
        const std::vector<Text> lines = RecentLogLines(1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("game folder in the registry refused: C:\\"), Text::npos) << lines[0];
    }
    // The key is shared with the other discovery test, so the last refused path is not left
    // behind.
    SetValue(game, L"InstallPath", REG_SZ, nullptr, 0, KEY_WOW64_32KEY);
}

}  // namespace
