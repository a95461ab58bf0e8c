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

#ifdef _WIN32
TEST(CodePage, WideConversionNamesCodePage936) {
    EXPECT_EQ(platform::Cp936ToWide("\xD6\xD0\xCE\xC4"), std::wstring(L"\x4E2D\x6587"));
    EXPECT_EQ(platform::WideToCp936(L"\x4E2D\x6587"), "\xD6\xD0\xCE\xC4");
}
#endif

}  // namespace
