// Long paths: the "\\?\" form the W functions get past MAX_PATH, and the file
// helpers on a folder that long (natively, and under Wine for the real calls).
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/FileReplace.h"
#include "platform/SharedFile.h"
#include "support/TempFolder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using platform::ExtendedLengthPath;
using platform::kLongPathFrom;

TEST(ExtendedLengthPath, LongAbsolutePathsTakeTheLongFormNormalised) {
    const std::wstring d(240, L'd');  // with "C:\" and a little more, past the limit
    const std::wstring game = L"\x6E38\x620F";  // 游戏
    const struct {
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {L"C:\\" + d + L"\\Game\\ClientZips.txt", L"\\\\?\\C:\\" + d + L"\\Game\\ClientZips.txt"},
        {L"c:/" + d + L"/" + game + L"/x.zip", L"\\\\?\\c:\\" + d + L"\\" + game + L"\\x.zip"},
        // A registry value ending in a backslash, and a drive root, double the separator.
        {L"D:\\" + d + L"\\\\Game\\\\a.zip", L"\\\\?\\D:\\" + d + L"\\Game\\a.zip"},
        {L"C:\\" + d + L"\\.\\Game\\..\\Game\\.\\a.zip", L"\\\\?\\C:\\" + d + L"\\Game\\a.zip"},
        {L"C:\\" + d + L"\\x\\..\\..\\" + d, L"\\\\?\\C:\\" + d},
        {L"C:\\..\\..\\" + d + L"\\a", L"\\\\?\\C:\\" + d + L"\\a"},  // never above the drive
        {L"C:\\" + d + L"\\...\\a", L"\\\\?\\C:\\" + d + L"\\...\\a"},  // three dots are a name
        // The last component loses trailing dots and spaces, as Windows drops them.
        {L"C:\\" + d + L"\\name. .", L"\\\\?\\C:\\" + d + L"\\name"},
        {L"C:\\" + d + L"\\Game\\", L"\\\\?\\C:\\" + d + L"\\Game\\"},
        {L"\\\\server\\share\\" + d + L"\\a.zip", L"\\\\?\\UNC\\server\\share\\" + d + L"\\a.zip"},
        {L"//server/share/../" + d + L"/./a", L"\\\\?\\UNC\\server\\share\\" + d + L"\\a"},  // never above the share
        // Left as they are: already device paths, relative ones (GetFullPathNameW's
        // to resolve), a share without its name, and short paths.
        {L"\\\\?\\C:\\" + d + L"\\..\\a", L"\\\\?\\C:\\" + d + L"\\..\\a"},
        {L"\\\\.\\C:\\" + d, L"\\\\.\\C:\\" + d},
        {d + L"\\a", d + L"\\a"},
        {L"\\" + d + L"\\a", L"\\" + d + L"\\a"},
        {L"C:" + d + L"\\a", L"C:" + d + L"\\a"},
        {L"\\\\" + d + L"\\", L"\\\\" + d + L"\\"},
        {L"C:/a/../b", L"C:/a/../b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(ExtendedLengthPath(c.path), c.expected);
    }
}

TEST(ExtendedLengthPath, TheLongFormStartsWhereFoldersStopWorking) {
    const std::wstring shortest = L"C:\\" + std::wstring(kLongPathFrom - 3, L'a');
    EXPECT_EQ(ExtendedLengthPath(shortest), L"\\\\?\\" + shortest);
    const std::wstring below = shortest.substr(0, kLongPathFrom - 2) + L"/";
    EXPECT_EQ(ExtendedLengthPath(below), below);
    EXPECT_LT(kLongPathFrom, 260u);  // MAX_PATH, terminator included
}

void MakeFolder(const Text& path) {
#ifdef _WIN32
    ASSERT_TRUE(CreateDirectoryW(platform::NativeWidePath(path).c_str(), nullptr)) << GetLastError();
#else
    ASSERT_TRUE(std::filesystem::create_directory(platform::NativePath(path)));
#endif
}

void RemoveFolder(const Text& path) {
#ifdef _WIN32
    RemoveDirectoryW(platform::NativeWidePath(path).c_str());
#else
    ::rmdir(platform::NativePath(path).c_str());
#endif
}

// Every step the archive list takes on its files, under a game folder of
// more than 300 characters: the temporary name, the move, the lock, the
// shared open, the reads, and the doubled backslash of a folder ending in one.
TEST(LongPaths, FileHelpersWorkUnderAFolderPastMaxPath) {
    TempFolder temp;
    std::vector<Text> folders;
    Text folder = temp.Path();
    while (folder.size() < 300) {
        folder += "\\" + Text(60, 'd');
        MakeFolder(folder);
        folders.push_back(folder);
    }
    folder += Gbk("\\英雄联盟\\");
    MakeFolder(folder);
    folders.push_back(folder);
    const Text list = folder + "\\Game.txt";  // doubled backslash
    const Text plain = folder + "Game.txt";

    EXPECT_TRUE(platform::IsFolder(folder));
    EXPECT_FALSE(platform::IsRegularFile(folder));
    EXPECT_FALSE(platform::PathExists(list));
    ASSERT_TRUE(platform::ReplaceFileContent(list, "a.zip"));
    EXPECT_TRUE(platform::IsRegularFile(plain));
    EXPECT_FALSE(platform::IsFolder(plain));
    EXPECT_EQ(platform::RegularFileSize(list), 5);
    Text back;
    EXPECT_EQ(platform::ReadFileUpTo(plain, 100, back), platform::ReadResult::Read);
    EXPECT_EQ(back, "a.zip");
    {
        std::ifstream in(platform::NativePath(list), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a.zip");
    }

    platform::FileLock lock;
    EXPECT_TRUE(lock.Acquire(folder + "list.lock", 1000));
    platform::SharedFile shared;
    ASSERT_EQ(shared.Open(list), platform::FileOpenResult::Opened);
    EXPECT_TRUE(shared.WriteAt(0, "b", 1));
    EXPECT_EQ(shared.Length(), 5);
    shared.Close();
    lock.Release();

    EXPECT_TRUE(platform::RenameOver(list, folder + "moved.txt"));
    EXPECT_FALSE(platform::PathExists(plain));
    EXPECT_EQ(platform::ReadFileUpTo(folder + "moved.txt", 100, back), platform::ReadResult::Read);
    EXPECT_EQ(back, "b.zip");
    EXPECT_TRUE(platform::RemoveFileIfPresent(folder + "moved.txt"));
    EXPECT_TRUE(platform::RemoveFileIfPresent(folder + "list.lock"));
    EXPECT_FALSE(platform::PathExists(folder + "moved.txt"));
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveFolder(*it);
    EXPECT_FALSE(platform::PathExists(folders.front()));
}

#ifdef _WIN32
TEST(LongPaths, RelativeLongPathsAreMadeAbsoluteAndPathTextDropsTheLongForm) {
    wchar_t current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_GT(length, 2u);
    std::wstring expected = current;
    if (expected.back() != L'\\') expected += L'\\';
    const Text relative = Text(250, 'r') + "\\.\\a.txt";
    EXPECT_EQ(platform::NativeWidePath(relative),
              L"\\\\?\\" + expected + std::wstring(250, L'r') + L"\\a.txt");

    const Text absolute = "C:\\" + Text(260, 'a') + Gbk("\\游戏");
    EXPECT_EQ(platform::NativePath(absolute).wstring().rfind(L"\\\\?\\C:\\", 0), 0u);
    EXPECT_EQ(platform::PathText(platform::NativePath(absolute)), absolute);
    EXPECT_EQ(platform::PathText(platform::NativePath("\\\\server\\share\\" + Text(250, 'a'))),
              "\\\\server\\share\\" + Text(250, 'a'));
    EXPECT_EQ(platform::NativeWidePath("C:\\short"), L"C:\\short");
}
#endif

}  // namespace
