// The log: its lines as any thread makes them, and the file's one writer
// with its rotation.
#include "platform/LogFile.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "support/TempFolder.h"

namespace {

std::string ReadAll(const Text& path) {
    std::ifstream in(platform::NativePath(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

TEST(Log, ALineTellsTimeThreadSubsystemAndMessageOnOneLine) {
    std::vector<Text> sunk;
    SetLogSink([&sunk](const Text& line) { sunk.push_back(line); });
    std::thread([] {
        SetLogThreadName("download");
        Log("http", "GET a\r\nb\x1B]0;t\x07");
    }).join();
    SetLogSink({});
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        sunk[0],
        std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[download\] http: GET a\\x0D\\x0Ab\\x1B\]0;t\\x07)")))
        << sunk[0];
    EXPECT_EQ(RecentLogLines(1), sunk);
}

// A name or an address from a server may hold terminal escapes: the log and
// the CLI show each control byte, and each byte that is no code-page-936
// character, as \xHH; characters stay whole.
TEST(Log, ControlBytesAreEscapedAndCharactersKept) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain C:\\game\\a.zip 100%", "plain C:\\game\\a.zip 100%"},
        {"\x1B[2J\x07\x7F\t", "\\x1B[2J\\x07\\x7F\\x09"},
        {std::string("a\0b", 3), "a\\x00b"},
        {Gbk("安妮\x1B皮肤"), Gbk("安妮") + "\\x1B" + Gbk("皮肤")},
        // A second byte from 0x40 on belongs to its lead byte, a backslash and '|' too.
        {"\x81\x40\x95\x5C\x95\x7C", "\x81\x40\x95\x5C\x95\x7C"},
        // The euro sign is one byte; 0xFF and a lead byte without its second
        // byte are no characters (a lead byte would swallow the backslash).
        {"\x80", "\x80"},
        {"\xFF", "\\xFF"},
        {"\x81\x1B", "\\x81\\x1B"},
        {"\x81\x7F", "\\x81\\x7F"},
        {"a\xB0", "a\\xB0"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.shown) << c.shown;
}

TEST(LogFile, RotatesAtItsLimitKeepingThreeFiles) {
    TempFolder folder;
    const Text path = folder.File("skinhelper.log");
    platform::LogFileWriter writer;
    ASSERT_TRUE(writer.Open(path, 1000));
    // 100 lines of 98 bytes with their line ends: ten files' worth.
    for (int i = 0; i < 100; ++i) {
        std::string line = "line " + std::to_string(1000 + i) + " ";
        writer.Write(line + std::string(96 - line.size(), 'x'));
    }
    writer.Close();
    EXPECT_FALSE(std::filesystem::exists(platform::NativePath(path + ".3")));
    std::vector<std::string> kept;
    for (const Text& name : {path + ".2", path + ".1", path}) {
        const std::string text = ReadAll(name);
        EXPECT_LE(text.size(), 1000u) << name;
        EXPECT_GT(text.size(), 0u) << name;
        for (const std::string& line : Lines(text)) kept.push_back(line);
    }
    // The newest lines, in order, the last one last.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().substr(0, 10), "line 1099 ");
    for (std::size_t i = 1; i < kept.size(); ++i)
        EXPECT_EQ(std::stoi(kept[i].substr(5, 4)), std::stoi(kept[i - 1].substr(5, 4)) + 1) << kept[i];
}

TEST(LogFile, LinesFromManyThreadsAllArriveWholeAndAnOldLogIsAppendedTo) {
    TempFolder folder;
    const Text path = folder.File("skinhelper.log");
    { std::ofstream(platform::NativePath(path), std::ios::binary) << "earlier\r\n"; }
    platform::LogFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&writer, t] {
            for (int i = 0; i < 500; ++i) writer.Write("t" + std::to_string(t) + " " + std::to_string(i));
        });
    for (std::thread& thread : threads) thread.join();
    writer.Close();  // everything queued is written before it returns
    const std::vector<std::string> lines = Lines(ReadAll(path));
    ASSERT_EQ(lines.size(), 2001u);
    EXPECT_EQ(lines[0], "earlier");
    for (int t = 0; t < 4; ++t) {
        int next = 0;  // each thread's lines in its own order
        for (const std::string& line : lines) {
            const std::string own = "t" + std::to_string(t) + " ";
            if (line.rfind(own, 0) == 0) {
                EXPECT_EQ(line, own + std::to_string(next++));
            }
        }
        EXPECT_EQ(next, 500);
    }
}

// The user's local data folder, for this process: a test folder.
void SetLocalDataFolder(const Text& folder) {
#ifdef _WIN32
    SetEnvironmentVariableW(L"LOCALAPPDATA", platform::Cp936ToWide(folder).c_str());
#else
    setenv("XDG_STATE_HOME", platform::NativePath(folder).c_str(), 1);
#endif
}

TEST(LogFile, AFolderThatCannotBeWrittenSendsTheLogToTheLocalDataFolder) {
    TempFolder program, local;
    EXPECT_EQ(platform::ChooseLogFolder(program.Path()), program.Path());
    SetLocalDataFolder(local.Path());
    // A program folder that is not there (or read-only) cannot take the log.
    EXPECT_EQ(platform::ChooseLogFolder(program.File("missing\\deeper")), local.File("skinhelper"));
    EXPECT_TRUE(std::filesystem::exists(platform::NativePath(local.File("skinhelper\\skinhelper.log"))));
}

}  // namespace
