// Replacing small files whole: fresh temporary files that never reuse a name,
// the move over the target, and reads that stop at a limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/CodePage.h"
#include "platform/FailPoint.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "support/TempFolder.h"

namespace {

TEST(FileReplace, EveryTemporaryFileIsNewAndHoldsItsContent) {
    TempFolder folder;
    const Text target = folder.File(Gbk("列表.txt"));
    std::set<Text> names;
    for (int i = 0; i < 20; ++i) {
        const Text temporary = platform::WriteNewTemporary(target, "content " + std::to_string(i));
        ASSERT_FALSE(temporary.empty());
        EXPECT_EQ(temporary.compare(0, target.size() + 1, target + "."), 0) << temporary;  // beside the target
        EXPECT_TRUE(names.insert(temporary).second) << temporary;
        Text back;
        ASSERT_EQ(platform::ReadFileUpTo(temporary, 100, back), platform::ReadResult::Read);
        EXPECT_EQ(back, "content " + std::to_string(i));
    }
    EXPECT_FALSE(std::filesystem::exists(platform::NativePath(target)));
    EXPECT_TRUE(platform::ReplaceWithRetries(*names.begin(), target));
    EXPECT_FALSE(std::filesystem::exists(platform::NativePath(*names.begin())));
    EXPECT_TRUE(platform::RemoveFileIfPresent(*names.begin()));  // nothing there: still true
}

TEST(FileReplace, AFailedReplaceKeepsTheTargetAndLeavesNothingBehind) {
    TempFolder folder;
    std::filesystem::create_directories(platform::NativePath(folder.File("list.txt")));
    EXPECT_FALSE(platform::ReplaceFileContent(folder.File("list.txt"), "new"));
    EXPECT_TRUE(std::filesystem::is_directory(platform::NativePath(folder.File("list.txt"))));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::NativePath(folder.Path())),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(platform::WriteNewTemporary(folder.File("missing\\list.txt"), "x").empty());
}

#ifdef SKINHELPER_FAIL_POINTS
// A failed replace hands back the system's error of the step that failed.
TEST(FileReplace, AFailedReplaceTellsItsOwnError) {
    TempFolder folder;
    platform::InjectFileFailure("*list.txt", platform::FileError::AccessDenied);
    unsigned long error = 0;
    EXPECT_FALSE(platform::ReplaceFileContent(folder.File("list.txt"), "new", &error));
    platform::InjectFileFailure("", platform::FileError::Other);
    EXPECT_EQ(platform::ClassifyFileError(error), platform::FileError::AccessDenied);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(platform::NativePath(folder.Path())),
                            std::filesystem::directory_iterator()),
              0);
}
#endif

TEST(FileReplace, ReadsStopAtTheirLimit) {
    TempFolder folder;
    folder.Write("ten", "0123456789");
    folder.Write("empty", "");
    std::filesystem::create_directories(platform::NativePath(folder.File("folder")));
    const struct {
        const char* name;
        std::size_t limit;
        platform::ReadResult result;
        const char* content;
    } cases[] = {
        {"ten", 10, platform::ReadResult::Read, "0123456789"}, {"ten", 9, platform::ReadResult::TooLarge, ""},
        {"ten", 0, platform::ReadResult::TooLarge, ""},        {"empty", 0, platform::ReadResult::Read, ""},
        {"none", 10, platform::ReadResult::Missing, ""},       {"folder", 10, platform::ReadResult::Failed, ""},
    };
    for (const auto& c : cases) {
        Text content = "stale";
        EXPECT_EQ(platform::ReadFileUpTo(folder.File(c.name), c.limit, content), c.result) << c.name << " " << c.limit;
        EXPECT_EQ(content, c.content) << c.name << " " << c.limit;
    }
}

}  // namespace
