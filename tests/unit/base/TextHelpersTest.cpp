#include "base/TextHelpers.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace {

TEST(ExtractBetween, CutsBetweenMarkers) {
    EXPECT_EQ(ExtractBetween("a=1||b=2||", "b=", "||"), "2");
    EXPECT_EQ(ExtractBetween("a=1||b=2", "b=", "||"), "");  // no partial result
    EXPECT_EQ(ExtractBetween("a=1||", "x=", "||"), "");
    EXPECT_EQ(ExtractBetween("a=1||", "a=", ""), "");       // empty end marker
    EXPECT_EQ(ExtractBetween("ab", "a", "b"), "");          // end right after start
    EXPECT_EQ(ExtractBetween("k=1|k=2|", "k=", "|"), "1");  // first start marker only
    EXPECT_EQ(ExtractBetween("k=1|k=2|", "k=", "|", 2), "2");
}

TEST(ExtractBetween, CaseRuleAppliesToBothMarkers) {
    EXPECT_EQ(ExtractBetween("Xv<END>", "x", "<end>"), "");
    EXPECT_EQ(ExtractBetween("Xv<END>", "x", "<end>", 1, true), "v");
}

TEST(ExtractBetween, QuoteTokenStandsForADoubleQuote) {
    EXPECT_EQ(ExtractBetween("k:\"v\"", Gbk("k:#引号"), Gbk("#引号")), "v");
    EXPECT_EQ(ExtractBetween("\"url\":\"http://a\",", Gbk("#引号url#引号:#引号"), Gbk("#引号,")), "http://a");
}

TEST(ExtractBetween, MarkersNextToDoubleByteCharacters) {
    // Value and markers in Chinese; the '=' search must not stop inside a character.
    const Text doc = Gbk("版本=二||名字=蔓果||");
    EXPECT_EQ(ExtractBetween(doc, Gbk("名字="), "||"), Gbk("蔓果"));
    // "\xB0\x41" holds an 'A' as its second byte: the marker "A" is the later one.
    EXPECT_EQ(ExtractBetween("\xB0\x41"
                             "A1;",
                             "A", ";"),
              "1");
}

TEST(FillPlaceholders, FillsEveryOccurrenceOfEachPairInOrder) {
    EXPECT_EQ(FillPlaceholders("[a][a][b]", {{"[a]", "1"}, {"[b]", "2"}}), "112");
    // The first value holds the second placeholder: the second pair fills it too.
    EXPECT_EQ(FillPlaceholders("k=[a]", {{"[a]", "<[b]>"}, {"[b]", "v"}}), "k=<v>");
    EXPECT_EQ(FillPlaceholders("[a]", {{"", "x"}, {"[a]", "1"}}), "1");
    EXPECT_EQ(FillPlaceholders("[A]", {{"[a]", "1"}}), "1");  // case ignored by default
}

TEST(FillPlaceholders, HonoursCountStartAndCase) {
    EXPECT_EQ(FillPlaceholders("xxx", FillOptions{2, 0, false}, {{"x", "y"}}), "yyx");
    EXPECT_EQ(FillPlaceholders("xxx", FillOptions{-1, 2, false}, {{"x", "y"}}), "xyy");
    EXPECT_EQ(FillPlaceholders("X", FillOptions{-1, 0, true}, {{"x", "y"}}), "X");
}

TEST(ValueAfterColon, SplitsAtTheFirstColon) {
    EXPECT_EQ(ValueAfterColon("Location: a:b"), "a:b");
    EXPECT_EQ(ValueAfterColon("no colon here"), "");
    EXPECT_EQ(ValueAfterColon("Empty:"), "");
    EXPECT_EQ(ValueAfterColon("Set-Cookie:  a=1 "), "a=1");
}

TEST(Cookies, NamesAndLookups) {
    EXPECT_EQ(CookieName(" sid = 42 "), "sid");
    EXPECT_EQ(CookieName("flag"), "flag");
    EXPECT_EQ(CookieName("=x"), "");
    const std::vector<Text> jar = {"a=1", " sid=2", "Flag"};
    EXPECT_TRUE(HasCookie(jar, "sid"));
    EXPECT_TRUE(HasCookie(jar, "Flag"));
    EXPECT_FALSE(HasCookie(jar, "flag"));  // letter case counts
    EXPECT_FALSE(HasCookie({}, "a"));
}

}  // namespace
