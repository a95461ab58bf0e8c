// The process's downloads as the window shows them: the progress timer's tick.
#include "app/Downloads.h"

#include <gtest/gtest.h>

#include "app/Globals.h"
#include "platform/CodePage.h"
#include "ui/ControlNames.h"
#include "ui/MainWindowLayout.h"

namespace {

TEST(DownloadProgress, TickWithoutATaskShowsNoughts) {
    CreateGlobals();
    pack::Pack& p = mainWindow;
    p.Clear();
    BuildMainWindowLayout(p);
    ASSERT_TRUE(WaitForDownloadToEnd(60000));
    p.SetPosition(ui::ProgressBarName(), 70);
    p.SetTimerPeriod(ui::ProgressTimerName(), 1000);
    p.RaiseTick(ui::ProgressTimerName());
    EXPECT_EQ(p.Position(ui::ProgressBarName()), 0);
    EXPECT_EQ(p.GetText(ui::StatusLabelName()), Gbk("速度：0 Kb/s 已下载：0 %"));
}

}  // namespace
