#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/Log.h"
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
    EXPECT_EQ(missing.maxArchiveBytes, std::int64_t{2147483648});
    folder.Write("x.ini", "[settings]\r\ncataloguePassword=\r\nrequestTimeoutMs=abc\r\nretryPauseMs=-5\r\n");
    const Settings empty = LoadSettings(folder.File("x.ini"));
    EXPECT_EQ(empty.cataloguePassword, "205179");
    EXPECT_EQ(empty.requestTimeoutMs, 30000);
    EXPECT_EQ(empty.retryPauseMs, 5000);
}

TEST(Settings, ReadsValuesAndDropsInlineComments) {
    TempFolder folder;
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

// A host with user information would go out as Basic authentication and be
// shown wherever the host is: it is refused as if empty, and the log says
// why without the value.
TEST(Settings, HostsWithCredentialsAreRefusedAndTheReasonLogged) {
    TempFolder folder;
    folder.Write("x.ini",
                 "[settings]\r\nmakerHost=http://admin:hunter2@127.0.0.1:8080\r\n"
                 "apiHost=https://api.example:8443/base?v=1@x\r\n");
    std::vector<Text> logged;
    SetLogSink([&logged](const Text& line) {
        if (line.find("refused") != Text::npos) logged.push_back(line);
    });
    const Settings s = LoadSettings(folder.File("x.ini"));
    SetLogSink({});
    EXPECT_EQ(s.makerHost, "");
    // An '@' in a query is no user information.
    EXPECT_EQ(s.apiHost, "https://api.example:8443/base?v=1@x");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("makerHost refused"), Text::npos) << logged[0];
    EXPECT_NE(logged[0].find(Gbk("主机设置不能包含用户名或密码")), Text::npos) << logged[0];
    EXPECT_EQ(logged[0].find("hunter2"), Text::npos) << logged[0];

    for (const char* host : {"admin:hunter2@h:81", "user@h", "https://u:p@h"})
        EXPECT_EQ(HostSettingProblem(host), Gbk("主机设置不能包含用户名或密码")) << host;
    for (const char* host : {"", "h", "h:81", "https://h:8443", "h:81/path"})
        EXPECT_EQ(HostSettingProblem(host), "") << host;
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
    for (const char c : utf8) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TempFolder folder;
    folder.Write("x.ini", Utf8ToGbk(Bytes(lines.begin(), lines.end())));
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
