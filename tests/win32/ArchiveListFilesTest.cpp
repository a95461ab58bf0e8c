// The archive list on the Windows file system: a list that the game or a
// scanner holds open for a moment is replaced once it lets go, one held for
// good fails cleanly, and the lock keeps two handles of one file apart.
#include <windows.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "platform/SharedFile.h"
#include "skins/ArchiveList.h"
#include "support/TempFolder.h"

namespace {

// A handle that another program holds without delete sharing: the list
// cannot be replaced while it is open.
HANDLE HoldOpen(const Text& path) {
    return CreateFileW(platform::Cp936ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int TemporaryFiles(const TempFolder& game) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(platform::NativePath(game.File("Game"))))
        count += entry.path().extension() == ".tmp" ? 1 : 0;
    return count;
}

TEST(Win32ArchiveList, AListHeldOpenForAMomentIsReplacedOnceItIsLetGo) {
    TempFolder game;
    std::filesystem::create_directories(platform::NativePath(game.File("Game")));
    const Text list = ArchiveListPath(game.Path());
    game.Write("Game\\ClientZips.txt", DefaultArchiveList());
    const HANDLE held = HoldOpen(list);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
        platform::SleepMs(200);
        CloseHandle(held);
    });
    EXPECT_TRUE(WriteArchiveList(game.Path(), ApplyListChange("H", 1, Gbk("皮肤.zip"), "")).written);
    release.join();
    EXPECT_EQ(game.Read("Game\\ClientZips.txt"), DefaultArchiveList() + "\r\n" + Gbk("皮肤.zip"));
    EXPECT_EQ(TemporaryFiles(game), 0);
}

TEST(Win32ArchiveList, AListHeldOpenForGoodFailsAndStaysAsItWas) {
    TempFolder game;
    std::filesystem::create_directories(platform::NativePath(game.File("Game")));
    game.Write("Game\\ClientZips.txt", DefaultArchiveList() + "\r\nOld.zip");
    ASSERT_TRUE(WriteArchiveList(game.Path(), ApplyListChange("H", 1, "Old.zip", "")).written);
    const HANDLE held = HoldOpen(ArchiveListPath(game.Path()));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteArchiveList(game.Path(), ApplyListChange("H", 1, "New.zip", "")).written);
    CloseHandle(held);
    EXPECT_EQ(game.Read("Game\\ClientZips.txt"), DefaultArchiveList() + "\r\nOld.zip");
    EXPECT_EQ(TemporaryFiles(game), 0);
    EXPECT_TRUE(WriteArchiveList(game.Path(), ApplyListChange("H", 1, "New.zip", "")).written);
}

TEST(Win32ArchiveList, TwoHandlesOfTheLockFileExcludeEachOther) {
    TempFolder game;
    const Text path = game.File(Gbk("锁.lock"));
    platform::FileLock first, second;
    ASSERT_TRUE(first.Acquire(path, 0));
    EXPECT_FALSE(second.Acquire(path, 50));
    platform::FileLock moved = std::move(first);
    EXPECT_FALSE(first.IsHeld());
    EXPECT_FALSE(second.Acquire(path, 0));
    moved.Release();
    EXPECT_TRUE(second.Acquire(path, 0));
}

}  // namespace
