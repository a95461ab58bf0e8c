// The process as WinMain makes it: the progress timer's reading, and a
// shutdown that is final.
#include "app/Program.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "ui/WindowState.h"

namespace {

TEST(DownloadProgress, WithoutATaskTheReadingIsNoughts) {
    Program program{Settings()};
    ASSERT_TRUE(program.downloads().WaitUntilIdle(60000));
    const DownloadProgress progress = program.downloads().ReadProgress();
    EXPECT_EQ(progress.barPosition, 0);
    EXPECT_EQ(progress.line, Gbk("速度：0 Kb/s 已下载：0 %"));
}

// The window's links reach the program while it runs and nothing once it
// is shut down: a late click must not reach a program that is gone.
TEST(ProgramLinks, ReachTheProgramUntilItIsShutDown) {
    Program program{Settings()};
    program.gameDirectory.Set("D:\\LOL");
    EXPECT_EQ(program.window().LinkedGameDirectory(), "D:\\LOL");
    program.Shutdown();
    EXPECT_TRUE(program.ShuttingDown());
    EXPECT_EQ(program.window().LinkedGameDirectory(), "");
    DownloadRequest request;
    request.address = "http://127.0.0.1:1/x.zip";
    request.fileName = "x.zip";
    EXPECT_FALSE(program.services().startDownload(request));
}

}  // namespace
