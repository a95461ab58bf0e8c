// The names a share may give its file: refused unless Windows opens exactly
// the file named, and that file is not one the game or the tool needs.
#include "skins/ArchiveName.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace {

struct NameCase {
    Text name;
    bool plain;  // IsPlainFileName
    bool skin;   // IsSkinArchiveName
};

// Code page 936 bytes: 皮肤 is a name; 乗 is 81 5C, its second byte is no
// backslash; 0x80 is the single-byte euro sign.
const NameCase kCases[] = {
    {"Skin_Ahri_2.zip", true, true},
    {Gbk("皮肤.zip"), true, true},
    {"\x81\x5C.zip", true, true},
    {"\x80.zip", true, true},
    {"characters.zip.zip", true, true},
    {"console.zip", true, true},
    {"com10.zip", true, true},
    {"lpt.zip", true, true},
    {"nul_skin.zip", true, true},
    {" lead space.zip", true, true},
    {"SJ.EDB", true, true},
    // The game's own archives, the catalogue and the files of the list.
    {"Characters.zip", true, false},
    {"CHARACTERS.ZIP", true, false},
    {"Yasuo.zip", true, false},
    {"sj.edb", true, false},
    {"ClientZips.txt", true, false},
    {"clientzips.txt.bak", true, false},
    {"ClientZips.txt.tmp", true, false},
    // Names Windows would take for another file.
    {"ClientZips.txt.", false, false},
    {"Aatrox.zip ", false, false},
    {"Aatrox.zip. .", false, false},
    {"CLIENT~1.TXT", false, false},
    {"CLIE~I2F.TXT", false, false},
    {"skin~1.zip", false, false},
    {"ClientZips.txt::$DATA", false, false},
    {"x.zip:stream", false, false},
    {"C:evil.zip", false, false},
    // Separators and paths.
    {"a\\b.zip", false, false},
    {"a/b.zip", false, false},
    {"../evil.zip", false, false},
    {"..\\..\\evil.zip", false, false},
    {"a..zip", false, false},
    {".", false, false},
    {"..", false, false},
    {"\x80/x.zip", false, false},  // the euro sign does not hide the separator
    {"\x80\\x.zip", false, false},
    // Characters Windows forbids, control bytes.
    {"a*.zip", false, false},
    {"a?.zip", false, false},
    {"a\".zip", false, false},
    {"a<b>.zip", false, false},
    {"a|b.zip", false, false},
    {"a\tb.zip", false, false},
    {"x.zip\r\nSystem.zip", false, false},
    {"a\x7F.zip", false, false},
    // Devices, with any extension.
    {"CON", false, false},
    {"nul.zip", false, false},
    {"Com1.txt", false, false},
    {"LPT9", false, false},
    {"aux .zip", false, false},
    {"conout$.zip", false, false},
    // Bytes that are no code page 936.
    {"\x81/x.zip", false, false},
    {"\x81", false, false},
    {"a\x81", false, false},
    {"", false, false},
};

TEST(ArchiveNames, OnlyNamesWindowsOpensAsWrittenAndTheGameDoesNotNeed) {
    for (const NameCase& c : kCases) {
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << platform::Cp936ToUtf8(c.name);
        EXPECT_EQ(IsSkinArchiveName(c.name), c.skin) << platform::Cp936ToUtf8(c.name);
    }
}

TEST(CodePage, StrictConversionCheck) {
    EXPECT_TRUE(platform::IsValidCp936(""));
    EXPECT_TRUE(platform::IsValidCp936(Gbk("皮肤 a.zip")));
    EXPECT_TRUE(platform::IsValidCp936("\x80"));
    EXPECT_FALSE(platform::IsValidCp936("\x81/"));
    EXPECT_FALSE(platform::IsValidCp936("ab\x81"));
    EXPECT_FALSE(platform::IsValidCp936("\xB0\x7F"));
}

}  // namespace
