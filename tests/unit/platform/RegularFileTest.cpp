// Reading files named from outside: natively through POSIX descriptors, under
// Wine through CreateFileW, where the device names are real.
#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Paths.h"
#include "support/TempFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

constexpr std::size_t kCap = 8 << 20;

TEST(RegularFile, WindowsDeviceNames) {
    const std::pair<const char*, bool> cases[] = {
        {"CON", true},
        {"C:\\Game\\con", true},
        {"C:\\Game\\Nul.png", true},
        {"C:\\Game\\aux.tar.gz", true},
        {"C:\\Game\\PRN ", true},
        {"C:\\Game\\COM1", true},
        {"C:\\Game\\lpt9.jpg", true},
        {"C:\\Game\\com0", true},
        {"C:\\Game\\CONOUT$", true},
        {"C:\\Game\\CON:stream", true},
        {"C:\\Game\\nul\\x.png", true},
        {"C:/Game/aux", true},
        {"\\\\.\\PhysicalDrive0", true},
        {"\\\\?\\GLOBALROOT\\Device\\Null", true},
        {"//./pipe/x", true},
        {"C:\\Game\\console.png", false},
        {"C:\\Game\\icon.png", false},
        {"C:\\Game\\COM10", false},
        {"C:\\Game\\LPT", false},
        {"C:\\Game\\xcon.png", false},
        {"C:\\Game\\a.con", false},
        {"\\\\server\\share\\x.png", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::NamesWindowsDevice(c.first), c.second) << c.first;
}

TEST(RegularFile, ReadsOnlyRegularFilesUpToTheCap) {
    TempFolder folder;
    folder.Write("small.png", std::string("\x89PNG\0\1", 6));
    folder.Write("empty.png", "");
    const auto sized = [&folder](const char* name, std::uintmax_t size) {
        folder.Write(name, "");
        std::filesystem::resize_file(platform::NativePath(folder.File(name)), size);  // sparse: no disk used
    };
    sized("at-cap.png", kCap);
    sized("over-cap.png", kCap + 1);
    sized("archive.zip", std::uintmax_t{3} << 30);
    std::filesystem::create_directories(platform::NativePath(folder.File("folder.png")));

    EXPECT_EQ(platform::ReadRegularFile(folder.File("small.png"), kCap), Bytes({0x89, 'P', 'N', 'G', 0, 1}));
    EXPECT_TRUE(platform::ReadRegularFile(folder.File("empty.png"), kCap).empty());
    EXPECT_EQ(platform::ReadRegularFile(folder.File("at-cap.png"), kCap).size(), kCap);
    for (const char* refused : {"over-cap.png", "archive.zip", "folder.png", "missing.png"})
        EXPECT_TRUE(platform::ReadRegularFile(folder.File(refused), kCap).empty()) << refused;
    // The cap is the caller's.
    EXPECT_TRUE(platform::ReadRegularFile(folder.File("small.png"), 5).empty());
}

// Devices are refused before anything is read: a console, a disk or a pipe
// without a writer would block the window thread or never end.
TEST(RegularFile, DevicesAreRefused) {
    TempFolder folder;
#ifdef _WIN32
    folder.Write("real.png", "x");
    for (const Text& device :
         {Text("NUL"), Text("CON"), Text("CONIN$"), folder.File("nul.png"), folder.File("CON"),
          Text("\\\\.\\PhysicalDrive0"), Text("\\\\.\\C:"), Text("\\\\?\\") + folder.File("real.png")})
        EXPECT_TRUE(platform::ReadRegularFile(device, kCap).empty()) << device;
#else
    ASSERT_EQ(::mkfifo(platform::NativePath(folder.File("pipe.png")).c_str(), 0600), 0);
    for (const Text& device : {Text("/dev/zero"), Text("/dev/null"), Text("/dev/tty"), folder.File("pipe.png")})
        EXPECT_TRUE(platform::ReadRegularFile(device, kCap).empty()) << device;
#endif
}

}  // namespace
