// Runs against our own reader on Linux and the private-profile functions of
// Windows under Wine: the two must agree.
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "support/TempFolder.h"

namespace {

TEST(IniFile, ReadsLikeThePrivateProfileFunctions) {
    TempFolder folder;
    folder.Write("x.ini",
                 "[gg]\r\ng=12\r\n"
                 "[Settings]\r\n makerHost = 127.0.0.1:8080 \r\nquoted=\"a b\"\r\nempty=\r\nmakerHost=second\r\n"
                 "[other]\nkey=v\n");
    const Text ini = folder.File("x.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"gg", "g", "12"},
        {"settings", "MAKERHOST", "127.0.0.1:8080"},  // names without case, value trimmed, first one wins
        {"settings", "quoted", "a b"},
        {"settings", "empty", ""},
        {"settings", "missing", "fallback"},
        {"nosuch", "g", "fallback"},
        {"other", "key", "v"},  // LF-only lines too
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ReadIniText(ini, c.section, c.key, "fallback"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(platform::ReadIniText(folder.File("none.ini"), "gg", "g", "0"), "0");
}

TEST(IniFile, WriteReplacesOrAddsAndKeepsTheRest) {
    TempFolder folder;
    folder.Write("x.ini", "[gg]\r\ng=1\r\n[settings]\r\napiHost=h\r\n");
    const Text ini = folder.File("x.ini");
    ASSERT_TRUE(platform::WriteIniText(ini, "gg", "g", "2"));
    ASSERT_TRUE(platform::WriteIniText(ini, "gg", "new", "n"));
    ASSERT_TRUE(platform::WriteIniText(ini, "fresh", "k", "v"));
    EXPECT_EQ(platform::ReadIniText(ini, "gg", "g"), "2");
    EXPECT_EQ(platform::ReadIniText(ini, "gg", "new"), "n");
    EXPECT_EQ(platform::ReadIniText(ini, "fresh", "k"), "v");
    EXPECT_EQ(platform::ReadIniText(ini, "settings", "apiHost"), "h");
    // A file that does not exist yet is made.
    ASSERT_TRUE(platform::WriteIniText(folder.File("new.ini"), "gg", "g", "7"));
    EXPECT_EQ(platform::ReadIniText(folder.File("new.ini"), "gg", "g"), "7");
}

TEST(IniFile, ChineseFolderNames) {
    TempFolder folder;
    const Text dir = folder.File(Gbk("英雄联盟"));
    std::filesystem::create_directories(platform::NativePath(dir));
    ASSERT_TRUE(platform::WriteIniText(dir + "\\x.ini", "gg", "g", "3"));
    EXPECT_EQ(platform::ReadIniText(dir + "\\x.ini", "gg", "g"), "3");
}

TEST(ProgramDirectory, IsTheFolderOfTheRunningProgram) {
    const Text dir = platform::ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '\\');
    EXPECT_TRUE(std::filesystem::exists(platform::NativePath(dir)));
}

}  // namespace
