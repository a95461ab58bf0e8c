/*
 * Checks how ParseCommandLine sorts arguments into positionals, options and an error text. The set
 * of names passed in decides which options take a value. An optional list of flags, matched to the
 * arguments by index, tells which ones arrived unchanged.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Names stand without their dashes. An option missing here, such as json, takes no value, so in
// "--json dump" the word dump stays a positional.
const std::set<Text> kValueOptions = {"from", "out"};

TEST(CommandLine, OptionsMayStandAnywhere) {
    const std::vector<std::vector<Text>> orders = {
        {"dump", "a.edb", "--from", "3", "--json"},
        {"--json", "dump", "--from=3", "a.edb"},
        {"--from", "3", "--json", "dump", "a.edb"},
    };
    for (const auto& args : orders) {
        const CommandLine line = ParseCommandLine(args, kValueOptions);
        EXPECT_EQ(line.error, "");
        EXPECT_EQ(line.positionals, (std::vector<Text>{"dump", "a.edb"}));
        EXPECT_EQ(line.Option("from"), "3");
        EXPECT_TRUE(line.Has("json"));
    }
}

TEST(CommandLine, DoubleDashEndsOptions) {
    const CommandLine line = ParseCommandLine({"x", "--", "--json", "-"}, kValueOptions);
    EXPECT_EQ(line.positionals, (std::vector<Text>{"x", "--json", "-"}));
    EXPECT_FALSE(line.Has("json"));
}

// Which options' values lost characters on the way in, either way of giving them.
TEST(CommandLine, NamesTheOptionsWhoseValueLostCharacters) {
    const std::vector<Text> args = {"clear", "--out", "D:\\??", "--from=??", "x??", "--json"};
    // Index 2 is the value of --out and index 3 holds --from with its value. Indexes 4 and 5 are
    // false too but carry no option value, so neither is listed.
    const std::vector<bool> exact = {true, true, false, false, false, false};
    const CommandLine line = ParseCommandLine(args, kValueOptions, &exact);
    EXPECT_EQ(line.inexactOptions, (std::set<Text>{"out", "from"}));
    EXPECT_EQ(line.Option("out"), "D:\\??");
    const std::vector<bool> whole(args.size(), true);
    EXPECT_TRUE(ParseCommandLine(args, kValueOptions, &whole).inexactOptions.empty());
    EXPECT_TRUE(ParseCommandLine(args, kValueOptions).inexactOptions.empty());
}

TEST(CommandLine, ReportsMisuse) {
    EXPECT_EQ(ParseCommandLine({"x", "--out"}, kValueOptions).error, "option --out needs a value");
    EXPECT_EQ(ParseCommandLine({"--json=1"}, kValueOptions).error, "option --json takes no value");
    // The second argument of Option comes back when the option was not given.
    EXPECT_EQ(ParseCommandLine({"x"}, kValueOptions).Option("out", "d"), "d");
}

}  // namespace
