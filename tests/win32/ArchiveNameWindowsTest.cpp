// Names of shared files against the real Windows file system (Wine's): the
// names that reach a protected file by another spelling do reach it here, and
// every one of them is refused.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"
#include "skins/ArchiveName.h"
#include "support/TempFolder.h"

namespace {

// The volume and file index of what `path` opens; empty when nothing opens.
std::string FileIdentity(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok) return std::string();
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
           std::to_string(info.nFileIndexLow);
}

// The file name part of the 8.3 alias of `path`; empty when it has none.
std::wstring ShortName(const std::wstring& path) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    const std::wstring shortPath(buffer, length);
    return shortPath.substr(shortPath.find_last_of(L'\\') + 1);
}

TEST(Win32ArchiveNames, OtherSpellingsOfAProtectedFileAreRefused) {
    TempFolder game;
    game.Write("ClientZips.txt", "Aatrox.zip");
    game.Write("Aatrox.zip", "PK");
    const std::wstring folder = platform::Cp936ToWide(game.Path()) + L"\\";
    const std::wstring list = folder + L"ClientZips.txt";
    const std::string listIdentity = FileIdentity(list);
    const std::string archiveIdentity = FileIdentity(folder + L"Aatrox.zip");
    ASSERT_FALSE(listIdentity.empty());

    const std::wstring alias = ShortName(list);
    ASSERT_FALSE(alias.empty());
    ASSERT_NE(alias, L"ClientZips.txt");  // not 8.3: the alias is another name
    const struct {
        std::wstring name;
        std::string identity;  // of the protected file it reaches
    } spellings[] = {
        {L"ClientZips.txt.", listIdentity},
        {L"ClientZips.txt. . ", listIdentity},
        {L"Aatrox.zip ", archiveIdentity},
        {alias, listIdentity},
    };
    for (const auto& s : spellings) {
        const Text name = platform::WideToCp936(s.name);
        // The premise: Windows opens the protected file under this name.
        EXPECT_EQ(FileIdentity(folder + s.name), s.identity) << name;
        EXPECT_FALSE(IsPlainFileName(name)) << name;
        EXPECT_FALSE(IsSkinArchiveName(name)) << name;
    }
}

TEST(Win32ArchiveNames, StrictConversionMatchesTheSystemsConverter) {
    // MB_ERR_INVALID_CHARS: a lead byte before '/' is no character; the euro
    // sign is one byte.
    EXPECT_FALSE(platform::IsValidCp936("\x81/x.zip"));
    EXPECT_TRUE(platform::IsValidCp936("\x80.zip"));
    EXPECT_EQ(platform::Cp936ToWide("\x80"), std::wstring(L"\u20AC"));
}

}  // namespace
