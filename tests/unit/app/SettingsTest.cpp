/*
 * Checks how LoadSettings turns an ini file into a Settings value. Three tests write or omit a
 * small file in a temporary folder, load it and compare fields; the remaining one looks at the end
 * of the default path. The sample test turns the shipped file into the bytes a user gets, then
 * compares the loaded result with a default-constructed Settings.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/CodePage.h"
#include "support/TempFolder.h"

namespace {

TEST(Settings, DefaultsWhenTheFileIsMissingOrEmpty) {
    TempFolder folder;
    const Settings missing = LoadSettings(folder.File("x.ini"));
    EXPECT_EQ(missing.makerHost, "");
    EXPECT_EQ(missing.apiHost, "");
    EXPECT_EQ(missing.cataloguePassword, "205179");
    EXPECT_EQ(missing.requestTimeoutMs, 30000);
    EXPECT_EQ(missing.connectTimeoutMs, 10000);
    EXPECT_EQ(missing.requestDeadlineMs, 60000);
    EXPECT_EQ(missing.stallGiveUpMs, 120000);
    // 2147483648 is one more than a signed 32-bit integer holds, hence the 64-bit literal.
    EXPECT_EQ(missing.maxArchiveBytes, std::int64_t{2147483648});
    // A key that is present but unusable must act like an absent one: an empty password, a timeout
    // that is no number and a negative pause each fall back to the default.
    folder.Write("x.ini", "[settings]\r\ncataloguePassword=\r\nrequestTimeoutMs=abc\r\nretryPauseMs=-5\r\n");
    const Settings empty = LoadSettings(folder.File("x.ini"));
    EXPECT_EQ(empty.cataloguePassword, "205179");
    EXPECT_EQ(empty.requestTimeoutMs, 30000);
    EXPECT_EQ(empty.retryPauseMs, 5000);
}

TEST(Settings, ReadsValuesAndDropsInlineComments) {
    TempFolder folder;
    // The leading [gg] section shows that reading does not depend on [settings] coming first. The
    // makerHost line holds nothing but blanks and a comment, so its value is empty, and the blank
    // before the apiHost comment goes too.
    folder.Write("x.ini",
                 "[gg]\r\ng=3\r\n[settings]\r\n"
                 "makerHost=            ; host[:port] of the maker's web server\r\n"
                 "apiHost=127.0.0.1:9000 ; the API host\r\n"
                 "cataloguePassword=p@ss\r\nrequestTimeoutMs=2000\r\n"
                 "maxArchiveBytes=5000000000\r\nstallGiveUpMs=700\r\n");
    const Settings s = LoadSettings(folder.File("x.ini"));
    EXPECT_EQ(s.makerHost, "");
    EXPECT_EQ(s.apiHost, "127.0.0.1:9000");
    EXPECT_EQ(s.cataloguePassword, "p@ss");
    EXPECT_EQ(s.requestTimeoutMs, 2000);
    EXPECT_EQ(s.maxArchiveBytes, std::int64_t{5000000000});
    EXPECT_EQ(s.stallGiveUpMs, 700);
}

TEST(Settings, FileLivesInTheProgramsDirectory) {
    const Text path = SettingsFilePath();
    EXPECT_EQ(path.substr(path.size() - 6), "\\x.ini");
}

// The release ships assets/release/x.ini in code page 936 with CR LF: it
// names every setting, and each value it holds is the program's default.
TEST(Settings, ReleaseSampleNamesEverySettingWithItsDefault) {
    const char* source = std::getenv("SKINHELPER_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/assets/release/x.ini", std::ios::binary);
    ASSERT_TRUE(in) << "no sample x.ini";
    const std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string lines;
    // Expects bare LF in the source file; a CR LF there would come out as CR CR LF.
    for (const char c : utf8) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TempFolder folder;
    folder.Write("x.ini", Utf8ToGbk(Bytes(lines.begin(), lines.end())));
    // A key missing from the sample would load as its default and pass the comparisons below, so
    // its presence is checked apart. The leading line feed makes the key start a line, which rules
    // out one that is commented out.
    for (const char* key : {"makerHost", "apiHost", "cataloguePassword", "connectTimeoutMs", "requestTimeoutMs",
                            "requestDeadlineMs", "retryPauseMs", "stallGiveUpMs", "maxArchiveBytes"})
        EXPECT_NE(lines.find(std::string("\n") + key + "="), std::string::npos) << key << " is not in the sample";

    const Settings sample = LoadSettings(folder.File("x.ini")), defaults;
    EXPECT_EQ(sample.makerHost, defaults.makerHost);
    EXPECT_EQ(sample.apiHost, defaults.apiHost);
    EXPECT_EQ(sample.cataloguePassword, defaults.cataloguePassword);
    EXPECT_EQ(sample.connectTimeoutMs, defaults.connectTimeoutMs);
    EXPECT_EQ(sample.requestTimeoutMs, defaults.requestTimeoutMs);
    EXPECT_EQ(sample.requestDeadlineMs, defaults.requestDeadlineMs);
    EXPECT_EQ(sample.retryPauseMs, defaults.retryPauseMs);
    EXPECT_EQ(sample.stallGiveUpMs, defaults.stallGiveUpMs);
    EXPECT_EQ(sample.maxArchiveBytes, defaults.maxArchiveBytes);
}

}  // namespace
