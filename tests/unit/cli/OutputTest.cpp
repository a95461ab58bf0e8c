// The CLI's output: texts from servers and files never reach the terminal
// with a control byte in them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "platform/CodePage.h"

namespace {

TEST(CliOutput, ControlBytesAreEscapedButTheLineEndsOwn) {
    const struct {
        Text text, shown;
    } cases[] = {
        {Gbk("已还原：坏\x1B]0;x\x07人\n"), Gbk("已还原：坏\\x1B]0;x\\x07人\n")},
        // The progress line's leading CR and the one line end stay.
        {"\r[###---]  50 %\n", "\r[###---]  50 %\n"},
        // A line end inside a message is the message's, not ours.
        {"a\nb\r\n", "a\\x0Ab\\x0D\n"},
        {"\n\n", "\\x0A\n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
}

// JSON escapes control characters itself (\u001b), except DEL. A byte that
// is no code-page-936 character becomes a replacement character on its way
// to UTF-8, and a lead byte never takes a control byte with it.
TEST(CliOutput, JsonEscapesEveryControlCharacter) {
    const nlohmann::json document = {{"name", platform::Cp936ToUtf8(Gbk("坏") + "\x1B[2J\x07\x7F")},
                                     {"lone", platform::Cp936ToUtf8(Text("\x81\x1B") + "a")}};
    const Text line = JsonLine(document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    EXPECT_NE(line.find(Gbk("\"name\":\"坏") + "\\u001b[2J\\u0007\\u007f\"}\n"), Text::npos) << line;
    // The lead byte's replacement is the system's: glibc keeps the ESC after
    // it (escaped), Windows replaces the pair; either way no raw ESC is left.
    EXPECT_EQ(line.find('\x1B'), Text::npos) << line;
    EXPECT_NE(line.find("a\","), Text::npos) << line;
    EXPECT_EQ(TerminalText(line), line);  // nothing left to escape
}

}  // namespace
