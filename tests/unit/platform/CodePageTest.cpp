// The same vectors run against iconv on Linux and the Win32 converter under Wine.
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include "base/TextHelpers.h"

namespace {

Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(Utf8ToGbk, KnownAnswers) {
    struct Case {
        std::string utf8;
        Text gbk;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},  // 中文
        {"\xE8\x94\x93\xE6\x9E\x9C", "\xC2\xFB\xB9\xFB"},  // 蔓果
        {"\xE3\x80\x80", "\xA1\xA1"},                      // ideographic space
        {"\xEF\xBC\x91", "\xA3\xB1"},                      // full-width one
        {"a\xF0\x9F\x98\x80"
         "b",
         "a??b"},  // emoji: two UTF-16 units, neither in 936
        {"a\xE2\x82\xAC"
         "b",
         "a\x80"
         "b"},  // the euro sign, code page 936's one single byte
        {"a\xFF"
         "b",
         "a?b"},                           // invalid byte
        {std::string("ab\0cd", 5), "ab"},  // ends at the first zero
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToGbk(B(c.utf8)), c.gbk) << c.utf8;
}

TEST(CodePage, RoundTripsThroughUtf8) {
    const Text text = "x\xC2\xFB\xB9\xFB\xD3\xA2\xD0\xDB y";  // x蔓果英雄 y
    EXPECT_EQ(platform::Cp936ToUtf8(text), "x\xE8\x94\x93\xE6\x9E\x9C\xE8\x8B\xB1\xE9\x9B\x84 y");
    EXPECT_EQ(platform::Utf8ToCp936(platform::Cp936ToUtf8(text)), text);
    EXPECT_EQ(Gbk("蔓果"), "\xC2\xFB\xB9\xFB");
}

// A path must never be used once a character of it was lost: '?' (or a
// best-fit look-alike on Windows) would name another folder.
TEST(CodePage, ExactConversionSaysWhenSomethingWasLost) {
    const struct {
        std::string utf8;
        bool exact;
        Text gbk;
    } cases[] = {
        {"", true, ""},
        {"D:\\\xE6\xB8\xB8\xE6\x88\x8F", true, "D:\\\xD3\xCE\xCF\xB7"},  // D:\游戏
        {"caf\xC3\xA9", true, "caf\xA8\xA6"},                          // é is in code page 936
        {"\xE2\x82\xAC", true, "\x80"},                                  // the euro sign
        {"D:\\\xED\x95\x9C\xEA\xB5\xAD", false, "D:\\??"},          // Hangul
        {"a\xF0\x9F\x98\x80", false, "a??"},                            // an emoji
        {"na\xC3\xAFve", false, "na?ve"},                                // ï: no best fit to 'i'
        {"a\xFF", false, "a?"},                                          // invalid UTF-8
        {std::string("ab\0cd", 5), false, "ab"},                         // a zero cuts the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        Text text = "stale";
        EXPECT_EQ(platform::Utf8ToCp936Exact(c.utf8, text), c.exact);
        EXPECT_EQ(text, c.gbk);
    }
}

#ifdef _WIN32
TEST(CodePage, ExactWideConversionSaysWhenSomethingWasLost) {
    Text text;
    EXPECT_TRUE(platform::WideToCp936Exact(L"D:\\\x6E38\x620F", text));
    EXPECT_EQ(text, "D:\\\xD3\xCE\xCF\xB7");
    EXPECT_FALSE(platform::WideToCp936Exact(L"D:\\\xD55C\xAD6D", text));  // Hangul
    EXPECT_EQ(text, "D:\\??");
    EXPECT_FALSE(platform::WideToCp936Exact(L"a\xD800", text));  // an unpaired surrogate
    EXPECT_FALSE(platform::WideToCp936Exact(L"na\x00EFve", text));  // ï
    EXPECT_EQ(platform::WideToCp936(L"na\x00EFve").size(), 5u);     // the plain one stays lenient
}

TEST(CodePage, WideConversionNamesCodePage936) {
    EXPECT_EQ(platform::Cp936ToWide("\xD6\xD0\xCE\xC4"), std::wstring(L"\x4E2D\x6587"));
    EXPECT_EQ(platform::WideToCp936(L"\x4E2D\x6587"), "\xD6\xD0\xCE\xC4");
}
#endif

}  // namespace
