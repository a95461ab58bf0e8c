// The process's downloads as the progress timer reads them.
#include "app/Downloads.h"

#include <gtest/gtest.h>

#include "app/Globals.h"
#include "platform/CodePage.h"

namespace {

TEST(DownloadProgress, WithoutATaskTheReadingIsNoughts) {
    CreateGlobals();
    ASSERT_TRUE(WaitForDownloadToEnd(60000));
    const DownloadProgress progress = ReadDownloadProgress();
    EXPECT_EQ(progress.barPosition, 0);
    EXPECT_EQ(progress.line, Gbk("速度：0 Kb/s 已下载：0 %"));
}

}  // namespace
