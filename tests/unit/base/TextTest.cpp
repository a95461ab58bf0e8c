#include "base/Text.h"

#include <gtest/gtest.h>

namespace {

// Code page 936 bytes used below. "\xB0\xA1" is one character whose second
// byte is not ASCII; "\xB0\x41" is one whose second byte is 'A'; "\xA1\xA1"
// is the full-width space; "\xA3\xB1" is the full-width digit one.
const Text kAh = "\xB0\xA1";
const Text kLeadA = "\xB0\x41";
const Text kWideSpace = "\xA1\xA1";

TEST(FindText, PositionsAndStarts) {
    struct Case {
        Text text, needle;
        int start;
        bool ignoreCase;
        int expected;
    } cases[] = {
        {"abcabc", "c", 4, false, 6}, {"abcabc", "c", 1, false, 3},  {"abc", "x", 1, false, -1},
        {"abc", "", 1, false, 1},     {"", "", 1, false, -1},        {"", "a", 1, false, -1},
        {"abc", "a", 0, false, 1},                                                                // below 1 counts as 1
        {"abc", "a", -7, false, 1},   {"abc", "c", 3, false, 3},     {"abc", "c", 4, false, -1},  // beyond the length
        {"abc", "", 4, false, -1},    {"abcd", "cde", 1, false, -1},  // needle runs past the end
        {"xABc", "ab", 1, false, -1}, {"xABc", "ab", 1, true, 2},    {"a=1||b=2", "||", 1, false, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindText(c.text, c.needle, c.start, c.ignoreCase), c.expected)
            << "'" << c.text << "' '" << c.needle << "' from " << c.start;
}

TEST(FindText, NeverMatchesTheSecondByteOfADoubleByteCharacter) {
    // 'A' hides as the second byte of kLeadA: only the real 'A' after it counts.
    EXPECT_EQ(FindText(kLeadA + "A", "A"), 3);
    EXPECT_EQ(FindText(kLeadA, "A"), -1);
    EXPECT_EQ(FindText(kLeadA, "a", 1, true), -1);
    // "\xA1\xB0" spans the boundary of two characters and is not there.
    EXPECT_EQ(FindText(kAh + kAh, "\xA1\xB0"), -1);
    EXPECT_EQ(FindText("x" + kAh + "b", "b"), 4);
    // A start inside a character moves to the next character.
    EXPECT_EQ(FindText(kAh + kAh, kAh, 2), 3);
}

TEST(FindText, IgnoreCaseFoldsOnlySingleByteLetters) {
    // The needle's second byte 'A' must not fold to match 'a'.
    EXPECT_EQ(FindText("\xB0\x61", kLeadA, 1, true), -1);
    EXPECT_EQ(FindText("X" + kLeadA + "Y", "x" + kLeadA + "y", 1, true), 1);
}

TEST(FindText, TheEuroSignAndFfAreSingleBytes) {
    // 0x80 is the euro sign and 0xFF stands alone in code page 936: the byte
    // after either is a character of its own, a quote or a separator included.
    const struct {
        Text text, needle;
        int position;
    } cases[] = {
        {"abc\x80\",", "\"", 5}, {"\x80/x.zip", "/", 2},  {"\x80\\", "\\", 2},
        {"\xFF\"", "\"", 2},     {"\x81\x80\"", "\"", 3},  // 0x80 as a second byte still belongs to its lead
        {"\x81\"", "\"", -1},                              // after a real lead byte the quote is its second byte
    };
    for (const auto& c : cases) EXPECT_EQ(FindText(c.text, c.needle), c.position) << c.text;
    EXPECT_EQ(CharWidthAt("\x80"
                          "A",
                          0),
              1);
    EXPECT_EQ(CharWidthAt("\xFE"
                          "A",
                          0),
              2);
    EXPECT_EQ(ToLowerAscii("\x80"
                           "A"),
              "\x80"
              "a");
}

TEST(FindText, AnOddLeadByteAtTheEndEndsTheScan) {
    EXPECT_EQ(FindText("ab\xB0", "\xB0"), -1);
    EXPECT_EQ(FindText("ab\xB0", "b"), 2);
}

TEST(FindTextReverse, FindsTheLastOccurrenceOnCharacterBoundaries) {
    EXPECT_EQ(FindTextReverse("abcabc", "bc"), 5);
    EXPECT_EQ(FindTextReverse("abc", "x"), -1);
    EXPECT_EQ(FindTextReverse("abc", ""), -1);
    EXPECT_EQ(FindTextReverse("A" + kLeadA, "A"), 1);
}

TEST(LeftRightMid, CountBytes) {
    EXPECT_EQ(LeftText("abc", 2), "ab");
    EXPECT_EQ(LeftText("abc", 9), "abc");
    EXPECT_EQ(LeftText("abc", 0), "");
    EXPECT_EQ(LeftText("abc", -1), "");
    EXPECT_EQ(RightText("abc", 2), "bc");
    EXPECT_EQ(RightText("abc", 9), "abc");
    EXPECT_EQ(RightText("abc", -3), "");
    EXPECT_EQ(MidText("abcdef", 5, 10), "ef");
    EXPECT_EQ(MidText("abcdef", 2, 3), "bcd");
    EXPECT_EQ(MidText("abc", 4, 1), "");
    EXPECT_EQ(MidText("abc", 0, 1), "");
    EXPECT_EQ(MidText("abc", 1, 0), "");
}

TEST(TrimSpaces, RemovesAsciiAndFullWidthSpacesOnly) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\ta\r\n"), "\ta\r\n");
    EXPECT_EQ(TrimSpaces(kWideSpace + " a" + kWideSpace), "a");
    EXPECT_EQ(TrimSpaces(kWideSpace + kWideSpace), "");
    EXPECT_EQ(TrimSpaces(""), "");
    // "\xB0\xA1\xA1\xA1" is the character kAh then a full-width space: the
    // space goes, the character stays whole.
    EXPECT_EQ(TrimSpaces(kAh + kWideSpace), kAh);
    // "\xA1" "\xA1\xA1" "\xA1" would also read as spaces if cut at the wrong
    // byte; the three characters here are "x", "\xA1\xA1", "\xA1\xB0".
    EXPECT_EQ(TrimSpaces("x" + kWideSpace + "\xA1\xB0"), "x" + kWideSpace + "\xA1\xB0");
}

TEST(RemoveSpaces, RemovesEverySpaceCharacter) {
    EXPECT_EQ(RemoveSpaces(" a " + kWideSpace + "b\tc "), "ab\tc");
    EXPECT_EQ(RemoveSpaces("\xB0\x20"), "\xB0\x20");  // one character with 0x20 as second byte
}

TEST(ToLowerAscii, LeavesDoubleByteCharactersAlone) {
    EXPECT_EQ(ToLowerAscii("AbC" + kLeadA + "Z"), "abc" + kLeadA + "z");
}

TEST(ReplaceText, ReplacesLeftToRightWithoutRescanning) {
    EXPECT_EQ(ReplaceText("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceText("abab", "ab", "b"), "bb");
    EXPECT_EQ(ReplaceText("x-x-x", "x", "y", 2), "x-y-y");     // bytes before start stay
    EXPECT_EQ(ReplaceText("x-x-x", "x", "y", 1, 2), "y-y-x");  // at most count
    EXPECT_EQ(ReplaceText("aXa", "x", "_", 1, -1, false), "a_a");
    EXPECT_EQ(ReplaceText("aXa", "x", "_", 1, -1, true), "aXa");
    EXPECT_EQ(ReplaceText("", "a", "b"), "");
    EXPECT_EQ(ReplaceText("abc", "", "b"), "abc");
    EXPECT_EQ(ReplaceText("abc", "a", "b", 4), "abc");
    EXPECT_EQ(ReplaceText("abc", "a", "b", 1, 0), "abc");
    EXPECT_EQ(ReplaceText(kLeadA + "A", "A", "b"), kLeadA + "b");
}

TEST(SplitText, KeepsInnerEmptyPiecesButNoTrailingOne) {
    EXPECT_EQ(SplitText("a;;b;", ";"), (std::vector<Text>{"a", "", "b"}));
    EXPECT_EQ(SplitText(";a", ";"), (std::vector<Text>{"", "a"}));
    EXPECT_EQ(SplitText("a||b", "||"), (std::vector<Text>{"a", "b"}));
    EXPECT_EQ(SplitText("abc", ";"), (std::vector<Text>{"abc"}));
    EXPECT_TRUE(SplitText("", ";").empty());
    EXPECT_EQ(SplitText(kLeadA + "A", "A"), (std::vector<Text>{kLeadA}));
}

TEST(TextToInteger, ReadsLikeTheUserWroteIt) {
    struct Case {
        Text text;
        std::int64_t expected;
    } cases[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"3.9", 3},
        {"\xA3\xB1\xA3\xB2", 12},               // full-width "12"
        {kWideSpace + "\xA3\xAD\xA3\xB5", -5},  // ideographic space, full-width "-5"
        {"\xA3\xB1"
         "9",
         19},
        {"9223372036854775807", INT64_MAX},
        {"99999999999999999999", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-99999999999999999999", INT64_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(TextToInteger(c.text), c.expected) << c.text;
}

TEST(BytesAndText, TextEndsAtTheFirstZeroByte) {
    EXPECT_EQ(BytesToText(Bytes{'a', 'b', 0, 'c'}), "ab");
    EXPECT_EQ(BytesToText(Bytes{'a', 'b'}), "ab");
    EXPECT_EQ(BytesToText(Bytes{}), "");
    EXPECT_EQ(TextToBytes("ab"), (Bytes{'a', 'b'}));
    EXPECT_TRUE(TextToBytes("").empty());
}

}  // namespace
